import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the advertiser pages. */
export const advertiserGlossary: readonly GlossaryEntry[] = [];
