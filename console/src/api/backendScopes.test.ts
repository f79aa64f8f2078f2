import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

// Every scope the console checks must be one the backend grants, or the check can never pass.
// Sources are scanned as text (not imported), so pages moving around do not break this test.

const consoleDir = resolve(import.meta.dirname, '../..');
const scopesHeader = resolve(consoleDir, '../backend/src/scopes.hpp');

// A scope is domain:resource[:action] with one of the domains the backend uses.
const SCOPE_LITERAL = /(['"`])((?:platform|monetization|launcher)(?::[A-Za-z0-9_*.-]+){1,2})\1/g;

function scopeLiterals(text: string): string[] {
  return [...text.matchAll(SCOPE_LITERAL)].map((m) => m[2]);
}

function isSource(name: string): boolean {
  return /\.tsx?$/.test(name) && !/\.(test|spec)\.tsx?$/.test(name);
}

function listDir(dir: string) {
  try {
    return readdirSync(dir, { withFileTypes: true });
  } catch {
    return []; // a folder removed while the tree is being reorganised
  }
}

function sourceFiles(dir: string): string[] {
  return listDir(dir).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : sourceFiles(path);
    return entry.isFile() && isSource(entry.name) ? [path] : [];
  });
}

function readIfPresent(path: string): string {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return ''; // moved or deleted between listing and reading
  }
}

/** Each scope literal in the console's sources, with the files that use it. */
function consoleScopes(): Map<string, Set<string>> {
  const packages = listDir(resolve(consoleDir, 'packages')).map((entry) => resolve(consoleDir, 'packages', entry.name, 'src'));
  const found = new Map<string, Set<string>>();
  for (const file of [resolve(consoleDir, 'src'), ...packages].flatMap(sourceFiles)) {
    for (const scope of scopeLiterals(readIfPresent(file))) {
      found.set(scope, (found.get(scope) ?? new Set<string>()).add(relative(consoleDir, file)));
    }
  }
  return found;
}

describe('console scopes against the backend', () => {
  it('reads scope literals and nothing else', () => {
    const sample = `has('monetization:revenue:read'); x = "platform:admin"; y = \`launcher:monetization:read\`;
      t('platform.title'); url = 'https://platform:8080'; label = 'monetization'; z = 'monetization:a:b:c:d';`;
    expect(scopeLiterals(sample)).toEqual(['monetization:revenue:read', 'platform:admin', 'launcher:monetization:read']);
    expect(isSource('routes.tsx')).toBe(true);
    expect(isSource('routes.test.tsx')).toBe(false);
    expect(isSource('styles.css')).toBe(false);
  });

  it('uses only scopes the backend defines', () => {
    const backend = new Set(scopeLiterals(readFileSync(scopesHeader, 'utf8')));
    // Guards against a header or pattern change that would leave nothing to compare.
    expect(backend.has('platform:monetization:read')).toBe(true);
    expect(backend.size).toBeGreaterThanOrEqual(10);

    const used = consoleScopes();
    expect(used.has('monetization:revenue:read')).toBe(true);
    const unknown = [...used].filter(([scope]) => !backend.has(scope)).map(([scope, files]) => `${scope} (${[...files].join(', ')})`);
    expect(unknown, 'console scopes the backend does not define').toEqual([]);
  });
});
