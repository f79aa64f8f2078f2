import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the supply pages. */
export const supplyGlossary: readonly GlossaryEntry[] = [];
