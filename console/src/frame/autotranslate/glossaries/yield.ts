import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the yield pages. */
export const yieldGlossary: readonly GlossaryEntry[] = [];
