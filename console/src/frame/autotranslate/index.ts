export { AutoTranslate, type AutoTranslateProps } from './AutoTranslate';
export { zhGlossary } from './glossary';
export { translateText, prepareGlossary } from './translate';
export { createTranslator, orderGlossary, type GlossaryEntry, type Translator } from './matcher';
export { DomTranslator, TRANSLATED_ATTRIBUTES } from './dom';
