import { zhGlossary } from './glossary';
import { createTranslator } from './matcher';

/** The console's translator, compiled once per page load. */
export const glossaryTranslator = createTranslator(zhGlossary);

/** A text as shown in `language` through the glossary. */
export function translateText(text: string, language: string): string {
  return glossaryTranslator.translate(text, language);
}
