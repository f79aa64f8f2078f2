import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { BackendModule, ReadCallback } from 'i18next';

/** Directory holding the console's shipped locale files. */
export const LOCALES_DIR = resolve(import.meta.dirname, '../../../public/locales') + '/';

export function readLocaleFile(language: string, namespace: string): Record<string, unknown> {
  return JSON.parse(readFileSync(`${LOCALES_DIR}${language}/${namespace}.json`, 'utf8')) as Record<string, unknown>;
}

/**
 * A locale loader for tests that reads the real files from public/locales, the
 * same files the HTTP loader fetches in the browser. Every request is recorded.
 */
export function createFileLocaleBackend(requests: string[] = []): BackendModule {
  return {
    type: 'backend',
    init() {},
    read(language: string, namespace: string, callback: ReadCallback) {
      requests.push(`${language}/${namespace}`);
      try {
        callback(null, readLocaleFile(language, namespace) as never);
      } catch (error) {
        callback(error as Error, false);
      }
    },
  };
}

/** A Storage over a Map, optionally failing on every access. */
export function memoryStorage(initial: Record<string, string> = {}, failing = false): Storage {
  const data = new Map(Object.entries(initial));
  const guard = () => {
    if (failing) throw new DOMException('storage disabled', 'SecurityError');
  };
  return {
    get length() {
      guard();
      return data.size;
    },
    clear: () => (guard(), data.clear()),
    getItem: (key) => (guard(), data.get(key) ?? null),
    key: (index) => (guard(), [...data.keys()][index] ?? null),
    removeItem: (key) => (guard(), void data.delete(key)),
    setItem: (key, value) => (guard(), void data.set(key, String(value))),
  };
}
