import { zhGlossary } from './glossary';
import { createTranslator, type Translator } from './matcher';

let instance: Translator | null = null;

/**
 * Compiles the glossary (once per page load) and returns the translator.
 * Start-up calls it early; later calls return the same translator.
 */
export function prepareGlossary(): Translator {
  instance ??= createTranslator(zhGlossary);
  return instance;
}

/** A text as shown in `language` through the glossary. */
export function translateText(text: string, language: string): string {
  return prepareGlossary().translate(text, language);
}
