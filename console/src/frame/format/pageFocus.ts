import type { Tone } from './tone';

export interface ControlItem {
  title: string;
  status: string;
  tone?: Tone;
  description?: string;
}

/** The strip of three items a page shows at its top. Each page keeps its own copy in its folder. */
export interface PageFocus {
  title: string;
  items: readonly ControlItem[];
}

export const PAGE_FOCUS_TITLE = '本页重点';

/** A page's focus strip under the common title. */
export function pageFocus(items: readonly ControlItem[]): PageFocus {
  return { title: PAGE_FOCUS_TITLE, items };
}
