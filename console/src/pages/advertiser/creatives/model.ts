/**
 * The creative library as pure rules: the records, the review chip with the
 * states that may be (re)submitted, the types the backend accepts, and the
 * checks of the create form and the review request.
 */
import { statusLabel } from '../../../frame/format';
import type { CreativeBody } from '../../../api';
import type { FormCheck } from '../../../frame/format';

export const CREATIVE_LIMIT = 40;
export const CREATIVES_SHOWN = 16;

/** The creative types the backend accepts, the first being the form's default, with their names on screen. */
export const CREATIVE_TYPES = [
  { value: 'image', label: '图片' },
  { value: 'video', label: '视频' },
  { value: 'html', label: 'HTML' },
  { value: 'native', label: '原生' },
  { value: 'text', label: '文字' },
] as const;

/** A creative type in words; a type the list does not know is shown as it came. */
export function creativeTypeLabel(type: unknown): string {
  const known = CREATIVE_TYPES.find((t) => t.value === type);
  return known ? known.label : typeof type === 'string' && type !== '' ? type : '--';
}

export interface ReviewChip {
  label: string;
  color: 'default' | 'warning' | 'success';
  submittable: boolean;
}

const SUBMITTABLE = new Set(['draft', 'rejected', 'changes_requested']);

/** A creative's review state as this page shows it, and whether it may go to review. */
export function reviewChip(status: unknown): ReviewChip {
  const color = status === 'pending' ? 'warning' : status === 'approved' ? 'success' : 'default';
  return { label: statusLabel(status), color, submittable: typeof status === 'string' && SUBMITTABLE.has(status) };
}

export function validateCreativeForm(form: { type: string; materialRef: string }): FormCheck<CreativeBody> {
  const type = form.type.trim();
  const materialRef = form.materialRef.trim();
  const messages: string[] = [];
  if (type === '') messages.push('Type is required');
  if (materialRef === '') messages.push('Material ref is required');
  return messages.length ? { ok: false, messages } : { ok: true, body: { type, materialRef } };
}

export const MISSING_CREATIVE_ID = '请先填写素材 ID';
