import i18next from 'i18next';
import { describe, expect, it } from 'vitest';
import {
  LANGUAGE_STORAGE_KEY,
  NAMESPACES,
  SUPPORTED_LANGUAGES,
  consoleI18nOptions,
  initConsoleI18n,
  persistLanguage,
  readLanguagePreference,
} from './i18n';
import { createFileLocaleBackend, memoryStorage, readLocaleFile } from './testing/fileLocaleBackend';

describe('language preference', () => {
  it.each([
    ['nothing stored', {}, 'zh-CN'],
    ['exactly en-US', { [LANGUAGE_STORAGE_KEY]: 'en-US' }, 'en-US'],
    ['zh-CN', { [LANGUAGE_STORAGE_KEY]: 'zh-CN' }, 'zh-CN'],
    ['other letter case', { [LANGUAGE_STORAGE_KEY]: 'en-us' }, 'zh-CN'],
    ['bare language code', { [LANGUAGE_STORAGE_KEY]: 'en' }, 'zh-CN'],
    ['surrounding blanks', { [LANGUAGE_STORAGE_KEY]: ' en-US ' }, 'zh-CN'],
    ['unsupported language', { [LANGUAGE_STORAGE_KEY]: 'fr-FR' }, 'zh-CN'],
    ['empty text', { [LANGUAGE_STORAGE_KEY]: '' }, 'zh-CN'],
  ])('%s gives the expected language', (_case, stored: Record<string, string>, expected) => {
    expect(readLanguagePreference(memoryStorage(stored))).toBe(expected);
  });

  it('falls back to zh-CN when storage is unavailable or throws', () => {
    expect(readLanguagePreference(null)).toBe('zh-CN');
    expect(readLanguagePreference(memoryStorage({ [LANGUAGE_STORAGE_KEY]: 'en-US' }, true))).toBe('zh-CN');
  });

  it('persists only the two supported languages and survives failing storage', () => {
    const storage = memoryStorage();
    persistLanguage('en-US', storage);
    expect(storage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en-US');
    for (const other of ['en', 'cimode', 'EN-US', 'de-DE']) persistLanguage(other, storage);
    expect(storage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en-US');
    persistLanguage('zh-CN', storage);
    expect(storage.getItem(LANGUAGE_STORAGE_KEY)).toBe('zh-CN');
    expect(() => persistLanguage('en-US', memoryStorage({}, true))).not.toThrow();
    expect(() => persistLanguage('en-US', null)).not.toThrow();
  });
});

describe('translation start-up', () => {
  it('configures the loader, languages and namespaces', () => {
    const options = consoleI18nOptions('en-US');
    expect(options).toMatchObject({
      lng: 'en-US',
      fallbackLng: 'zh-CN',
      supportedLngs: ['zh-CN', 'en-US'],
      load: 'currentOnly',
      defaultNS: 'common',
      ns: ['common', 'nav', 'auth', 'errors', 'monetization'],
      backend: { loadPath: '/locales/{{lng}}/{{ns}}.json' },
      interpolation: { escapeValue: false },
      react: { useSuspense: true },
    });
  });

  it('starts in the stored language, loads no bare language code, and remembers later changes', async () => {
    const storage = memoryStorage({ [LANGUAGE_STORAGE_KEY]: 'en-US' });
    const requests: string[] = [];
    const instance = i18next.createInstance();
    await initConsoleI18n(instance, { storage, backend: createFileLocaleBackend(requests) });

    expect(instance.language).toBe('en-US');
    // the active language and the fallback, each with every namespace; never "en" or "zh"
    expect(requests.sort()).toEqual(
      SUPPORTED_LANGUAGES.flatMap((lng) => NAMESPACES.map((ns) => `${lng}/${ns}`)).sort(),
    );
    expect(instance.t('app.subtitle')).toBe('Ads monetization operations');
    expect(instance.t('items.withdrawal', { ns: 'nav' })).toBe('Withdrawals');
    expect(instance.t('missing.key', { defaultValue: '默认' })).toBe('默认');

    await instance.changeLanguage('zh-CN');
    expect(storage.getItem(LANGUAGE_STORAGE_KEY)).toBe('zh-CN');
    expect(instance.t('app.subtitle')).toBe('广告变现运营平台');
    expect(instance.t('login.errorNetwork', { ns: 'auth' })).toBe('网络错误,请重试');
  });

  it('leaves keys to their call defaults when a locale file cannot be loaded', async () => {
    const instance = i18next.createInstance();
    const failing = createFileLocaleBackend();
    failing.read = (_lng, _ns, callback) => callback(new Error('offline'), false);
    await initConsoleI18n(instance, { storage: memoryStorage(), backend: failing });
    expect(instance.t('state.loading', { defaultValue: '加载中...' })).toBe('加载中...');
    expect(instance.t('state.loading')).toBe('state.loading');
  });
});

function flatKeys(value: unknown, prefix = ''): string[] {
  if (value === null || typeof value !== 'object') return [prefix];
  return Object.entries(value).flatMap(([key, child]) => flatKeys(child, prefix ? `${prefix}.${key}` : key));
}

describe('locale files', () => {
  it('hold the same keys in both languages, with text for every key', () => {
    for (const ns of NAMESPACES) {
      const [zh, en] = SUPPORTED_LANGUAGES.map((lng) => readLocaleFile(lng, ns));
      expect(flatKeys(en).sort(), ns).toEqual(flatKeys(zh).sort());
      for (const file of [zh, en]) {
        for (const key of flatKeys(file).filter(Boolean)) {
          const text = key.split('.').reduce<unknown>((node, part) => (node as Record<string, unknown>)[part], file);
          expect(typeof text === 'string' && text.length > 0, `${ns}:${key}`).toBe(true);
        }
      }
    }
  });

  it('cover the interface keys of every namespace', () => {
    const counts = Object.fromEntries(NAMESPACES.map((ns) => [ns, flatKeys(readLocaleFile('zh-CN', ns)).filter(Boolean).length]));
    expect(counts).toEqual({ common: 44, nav: 33, auth: 13, errors: 0, monetization: 0 });
    const zhCommon = readLocaleFile('zh-CN', 'common');
    const enCommon = readLocaleFile('en-US', 'common');
    expect(zhCommon.lang).toEqual({
      switchToEn: 'Switch to English',
      switchToZh: '切换为中文',
      switchedToEn: '已切换为 English',
      switchedToZh: '已切换为中文',
    });
    expect(enCommon.lang).toMatchObject({ switchedToEn: 'Switched to English', switchedToZh: '已切换为中文' });
  });
});
