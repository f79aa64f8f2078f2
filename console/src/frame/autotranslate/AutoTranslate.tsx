import { useContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { I18nContext, getI18n } from 'react-i18next';
import type { i18n as I18n } from 'i18next';
import { DomTranslator, OBSERVED_ATTRIBUTES, WRAPPER_ATTRIBUTE } from './dom';
import { translateText } from './translate';
import { ZH_CN } from './matcher';

export interface AutoTranslateProps {
  children?: ReactNode;
  /** Translation instance to follow; defaults to the one in React context. */
  i18n?: I18n;
}

function currentLanguage(instance: I18n | undefined): string {
  return (instance && typeof instance.language === 'string' && instance.language) || ZH_CN;
}

/**
 * Shows the English interface texts inside it in Chinese while the language is
 * "zh-CN" and puts them back for any other language. Watches its subtree, so
 * texts that pages render or change later are handled too.
 */
export function AutoTranslate({ children, i18n: given }: AutoTranslateProps) {
  // Read the instance directly rather than through useTranslation: the wrapper
  // needs no namespace and must not suspend while locale files load.
  const context = useContext(I18nContext);
  const instance: I18n | undefined = given ?? context?.i18n ?? getI18n() ?? undefined;
  const hostRef = useRef<HTMLDivElement>(null);
  const translatorRef = useRef<DomTranslator | null>(null);
  const [language, setLanguage] = useState(() => currentLanguage(instance));

  useEffect(() => {
    if (!instance || typeof instance.on !== 'function') return undefined;
    const follow = (next: string) => setLanguage(next || ZH_CN);
    instance.on('languageChanged', follow);
    // the language may have changed between render and subscription
    setLanguage(currentLanguage(instance));
    return () => instance.off('languageChanged', follow);
  }, [instance]);

  useLayoutEffect(() => {
    const host = hostRef.current;
    if (!host) return undefined;
    if (!translatorRef.current) translatorRef.current = new DomTranslator(host, translateText);
    const translator = translatorRef.current;
    translator.processAll(language);
    if (typeof MutationObserver === 'undefined') return undefined;
    const observer = new MutationObserver((records) => translator.processRecords(records, language));
    observer.observe(host, {
      childList: true,
      subtree: true,
      characterData: true,
      attributes: true,
      attributeFilter: OBSERVED_ATTRIBUTES,
    });
    return () => observer.disconnect();
  }, [language]);

  return (
    <div ref={hostRef} className="contents" {...{ [WRAPPER_ATTRIBUTE]: '' }}>
      {children}
    </div>
  );
}
