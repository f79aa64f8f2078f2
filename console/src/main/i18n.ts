import i18next, { type i18n as I18n, type InitOptions, type Module } from 'i18next';
import HttpBackend from 'i18next-http-backend';
import { initReactI18next } from 'react-i18next';

export const LANGUAGE_STORAGE_KEY = 'lumora_monetization_lang';
export const DEFAULT_LANGUAGE = 'zh-CN';
export const SUPPORTED_LANGUAGES = ['zh-CN', 'en-US'] as const;
export type ConsoleLanguage = (typeof SUPPORTED_LANGUAGES)[number];
export const NAMESPACES = ['common', 'nav', 'auth', 'errors', 'monetization'] as const;
export const LOCALE_LOAD_PATH = '/locales/{{lng}}/{{ns}}.json';

export function isConsoleLanguage(value: unknown): value is ConsoleLanguage {
  return value === 'zh-CN' || value === 'en-US';
}

/** localStorage, or null where the browser refuses access to it. */
export function browserStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

/**
 * The language to start in. Only the exact text "en-US" selects English; anything
 * else (nothing stored, another case, a bare code, unreadable storage) is Chinese.
 */
export function readLanguagePreference(storage: Storage | null = browserStorage()): ConsoleLanguage {
  if (!storage) return DEFAULT_LANGUAGE;
  try {
    return storage.getItem(LANGUAGE_STORAGE_KEY) === 'en-US' ? 'en-US' : DEFAULT_LANGUAGE;
  } catch {
    return DEFAULT_LANGUAGE;
  }
}

/** Remembers a supported language; other values and storage failures are ignored. */
export function persistLanguage(language: string, storage: Storage | null = browserStorage()): void {
  if (!storage || !isConsoleLanguage(language)) return;
  try {
    storage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // storage full or blocked: the preference simply is not remembered
  }
}

export function consoleI18nOptions(language: ConsoleLanguage): InitOptions {
  return {
    lng: language,
    fallbackLng: DEFAULT_LANGUAGE,
    supportedLngs: [...SUPPORTED_LANGUAGES],
    load: 'currentOnly',
    defaultNS: 'common',
    ns: [...NAMESPACES],
    backend: { loadPath: LOCALE_LOAD_PATH },
    interpolation: { escapeValue: false },
    react: { useSuspense: true },
  };
}

export interface ConsoleI18nSetup {
  /** Where the preference is read from and written to; the browser's localStorage by default. */
  storage?: Storage | null;
  /** The locale loader; the HTTP loader by default. Tests hand in an in-memory one. */
  backend?: Module;
}

/**
 * Initialises the translation library once for the page: preferred language, the
 * locale loader and the React binding, and persistence of every later change.
 */
export function initConsoleI18n(instance: I18n = i18next, setup: ConsoleI18nSetup = {}): Promise<unknown> {
  const storage = setup.storage === undefined ? browserStorage() : setup.storage;
  const ready = instance
    .use(setup.backend ?? HttpBackend)
    .use(initReactI18next)
    .init(consoleI18nOptions(readLanguagePreference(storage)));
  instance.on('languageChanged', (language: string) => persistLanguage(language, storage));
  return ready;
}

export { i18next as consoleI18n };
