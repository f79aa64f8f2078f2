import i18next from 'i18next';
import { describe, expect, it } from 'vitest';
import { LANGUAGE_STORAGE_KEY, initConsoleI18n } from './i18n';
import { languageSwitchLabelKey, switchLanguage } from './language';
import { createFileLocaleBackend, memoryStorage } from './testing/fileLocaleBackend';

async function startConsoleI18n(storage: Storage) {
  const instance = i18next.createInstance();
  await initConsoleI18n(instance, { storage, backend: createFileLocaleBackend() });
  return instance;
}

describe('language switch', () => {
  it('labels the switch with the other language', () => {
    expect(languageSwitchLabelKey('zh-CN')).toBe('lang.switchToEn');
    expect(languageSwitchLabelKey('en-US')).toBe('lang.switchToZh');
  });

  it('switches zh-CN to en-US, toasts in English, persists, and the next start opens in en-US', async () => {
    const storage = memoryStorage();
    const instance = await startConsoleI18n(storage);
    expect(instance.language).toBe('zh-CN');

    const toasts: string[] = [];
    await expect(switchLanguage(instance, (message) => toasts.push(message))).resolves.toBe('en-US');
    expect(instance.language).toBe('en-US');
    expect(toasts).toEqual(['Switched to English']);
    expect(storage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en-US');

    const restarted = await startConsoleI18n(storage);
    expect(restarted.language).toBe('en-US');
    expect(restarted.t('state.empty')).toBe('No data');
  });

  it('switches back to zh-CN with the Chinese confirmation', async () => {
    const storage = memoryStorage({ [LANGUAGE_STORAGE_KEY]: 'en-US' });
    const instance = await startConsoleI18n(storage);
    const toasts: string[] = [];
    await switchLanguage(instance, (message) => toasts.push(message));
    expect(instance.language).toBe('zh-CN');
    expect(toasts).toEqual(['已切换为中文']);
    expect(storage.getItem(LANGUAGE_STORAGE_KEY)).toBe('zh-CN');
  });
});
