import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the finance pages. */
export const financeGlossary: readonly GlossaryEntry[] = [];
