import { describe, expect, it } from 'vitest';
import { reviewChip, validateCreativeForm } from './model';

describe('review chip', () => {
  it.each([
    ['draft', '草稿', 'default', true],
    ['pending', '待处理', 'warning', false],
    ['approved', '已通过', 'success', false],
    ['rejected', '已拒绝', 'default', true],
    ['changes_requested', '需修改', 'default', true],
    ['archived', 'archived', 'default', false],
    [undefined, '--', 'default', false],
  ])('%j reads %j in %j, submittable %j', (status, label, color, submittable) => {
    expect(reviewChip(status)).toEqual({ label, color, submittable });
  });
});

describe('creative form', () => {
  it('sends the trimmed type and reference', () => {
    expect(validateCreativeForm({ type: 'image', materialRef: ' MAT-1 ' })).toEqual({ ok: true, body: { type: 'image', materialRef: 'MAT-1' } });
  });
  it.each([
    [{ type: 'image', materialRef: ' ' }, ['Material ref is required']],
    [{ type: '', materialRef: '' }, ['Type is required', 'Material ref is required']],
  ])('%j is refused with %j', (form, messages) => {
    expect(validateCreativeForm(form)).toEqual({ ok: false, messages });
  });
});
