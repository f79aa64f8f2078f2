import type { ChipColor } from './labels';

/** The four-valued mark pages attach to KPIs, items and rows. */
export type Tone = 'good' | 'neutral' | 'warning' | 'danger';

/** The chip colours a tone maps to. */
export type ToneChipColor = Extract<ChipColor, 'default' | 'success' | 'warning' | 'danger'>;

/** Chip colour used by the cockpit and the control strip. */
export function toneChipColor(tone: unknown): ToneChipColor {
  switch (tone) {
    case 'good':
      return 'success';
    case 'warning':
      return 'warning';
    case 'danger':
      return 'danger';
    default:
      return 'default';
  }
}

/** The words the metric strip's chip says for each tone. */
export const TONE_WORDS: Readonly<Record<'good' | 'warning' | 'danger', string>> = { good: '良好', warning: '关注', danger: '风险' };

/** The metric strip's chip: none for a missing or neutral tone, the tone's word otherwise (an unknown tone reads as itself, in danger colour). */
export function metricToneChip(tone: unknown): { color: 'success' | 'warning' | 'danger'; text: string } | null {
  if (tone === undefined || tone === null || tone === '' || tone === 'neutral') return null;
  if (tone === 'good') return { color: 'success', text: TONE_WORDS.good };
  if (tone === 'warning') return { color: 'warning', text: TONE_WORDS.warning };
  if (tone === 'danger') return { color: 'danger', text: TONE_WORDS.danger };
  return { color: 'danger', text: String(tone) };
}

export type NoticeTone = 'success' | 'warning' | 'danger' | 'neutral';

/** The notice box colouring; anything unknown is neutral grey. */
export function noticeTone(tone: unknown): NoticeTone {
  if (tone === 'good') return 'success';
  if (tone === 'warning') return 'warning';
  if (tone === 'danger') return 'danger';
  return 'neutral';
}

/** Health score of the cockpit: unknown and missing tones count as danger. */
export function toneHealthScore(tone: unknown): number {
  switch (tone) {
    case 'good':
      return 92;
    case 'neutral':
      return 64;
    case 'warning':
      return 42;
    default:
      return 18;
  }
}
