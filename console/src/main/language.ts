import type { i18n as I18n } from 'i18next';
import toast from 'react-hot-toast';
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { DEFAULT_LANGUAGE, type ConsoleLanguage } from './i18n';

export function activeLanguage(i18n: I18n): ConsoleLanguage {
  const lng = i18n.resolvedLanguage ?? i18n.language;
  return lng === 'en-US' ? 'en-US' : DEFAULT_LANGUAGE;
}

export function otherLanguage(language: ConsoleLanguage): ConsoleLanguage {
  return language === 'zh-CN' ? 'en-US' : 'zh-CN';
}

/** The `common` key of the switch's label for the language now active. */
export function languageSwitchLabelKey(language: ConsoleLanguage): 'lang.switchToEn' | 'lang.switchToZh' {
  return language === 'zh-CN' ? 'lang.switchToEn' : 'lang.switchToZh';
}

export type Notify = (message: string) => void;

/**
 * Changes to the other language, waits until its texts are loaded, then confirms the
 * change in a success toast written in the new language. The new language is
 * remembered by the `languageChanged` listener installed at start-up.
 */
export async function switchLanguage(i18n: I18n, notify: Notify = (message) => toast.success(message)): Promise<ConsoleLanguage> {
  const next = otherLanguage(activeLanguage(i18n));
  await i18n.changeLanguage(next);
  const message =
    next === 'en-US'
      ? i18n.t('lang.switchedToEn', { ns: 'common', defaultValue: 'Switched to English' })
      : i18n.t('lang.switchedToZh', { ns: 'common', defaultValue: '已切换为中文' });
  notify(message);
  return next;
}

/** Label and action for the language item of the avatar menu. */
export function useLanguageSwitch(): { key: 'lang'; label: string; onSwitch: () => Promise<void> } {
  const { t, i18n } = useTranslation('common');
  const language = activeLanguage(i18n);
  const onSwitch = useCallback(async () => {
    try {
      await switchLanguage(i18n);
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : t('state.error', { defaultValue: '出错了' }));
    }
  }, [i18n, t]);
  return { key: 'lang', label: t(languageSwitchLabelKey(language)), onSwitch };
}
