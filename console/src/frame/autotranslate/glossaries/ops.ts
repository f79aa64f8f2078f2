import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the ops pages. */
export const opsGlossary: readonly GlossaryEntry[] = [];
