import { describe, expect, it } from 'vitest';
import { splitListText, firstMessage } from '../../../frame/format';
import {
  effectiveAdUnitId,
  normalizeMediationRanking,
  normalizeMediationRule,
  parseFloor,
  rankingFilter,
  validateMediationRuleForm,
} from './model';

describe('splitListText', () => {
  it.each([
    ['admob, adsense admob', ['admob', 'adsense']],
    [' ,, \t', []],
    ['a,b\n c,,a', ['a', 'b', 'c']],
  ])('%j gives %j', (text, list) => {
    expect(splitListText(text)).toEqual(list);
  });
});

describe('floor', () => {
  it.each([
    ['', { ok: true, floor: null }],
    ['   ', { ok: true, floor: null }],
    [' 0 ', { ok: true, floor: '0' }],
    ['1.25', { ok: true, floor: '1.25' }],
    ['-1', { ok: false }],
    ['abc', { ok: false }],
    ['Infinity', { ok: false }],
  ])('%j gives %j', (text, parsed) => {
    expect(parseFloor(text)).toEqual(parsed);
  });
});

describe('rule form', () => {
  const form = { adUnitText: '', networksText: 'admob, adsense admob', floorText: ' 0 ' };

  it('saves unit_1 when no unit is typed, with the list and the trimmed floor', () => {
    expect(validateMediationRuleForm(form)).toEqual({
      ok: true,
      body: { adUnitId: 'unit_1', enabledNetworks: ['admob', 'adsense'], floorEcpm: '0' },
    });
    expect(validateMediationRuleForm({ ...form, adUnitText: ' unit_2 ', floorText: '' })).toMatchObject({
      body: { adUnitId: 'unit_2', floorEcpm: null },
    });
  });

  it.each([
    [{ adUnitText: '   ' }, '请填写广告位'],
    [{ networksText: ' , ,' }, '请至少填写一个广告源'],
    [{ floorText: '-1' }, '最低 eCPM 必须是不小于 0 的数字'],
    [{ floorText: 'abc' }, '最低 eCPM 必须是不小于 0 的数字'],
    [{ adUnitText: ' ', networksText: '', floorText: 'x' }, '请填写广告位'],
  ])('%j is refused with %j first', (change, message) => {
    const checked = validateMediationRuleForm({ ...form, ...change });
    expect(checked.ok).toBe(false);
    if (!checked.ok) expect(firstMessage(checked.messages, '收益排序规则不完整')).toBe(message);
  });

  it('falls back when a refusal carries no message', () => {
    expect(firstMessage([], '收益排序规则不完整')).toBe('收益排序规则不完整');
  });
});

describe('load', () => {
  it('asks for unit_1 in the US over the last 30 days; blanks stay as typed', () => {
    expect(rankingFilter('', new Date('2026-12-13T12:00:00Z'))).toEqual({
      adUnitId: 'unit_1',
      country: 'US',
      from: '2026-11-13',
      to: '2026-12-13',
    });
    expect(effectiveAdUnitId('  ')).toBe('  ');
  });

  it.each([
    [null, null],
    [undefined, null],
    [{ enabledNetworks: ['admob', '', 3, 'unity'], floorEcpm: '0.80', metadata: { updatedAt: '2026-12-01' } }, { enabledNetworks: ['admob', 'unity'], floorEcpm: '0.80', updatedAt: '2026-12-01' }],
    [{ enabledNetworks: 'admob', floorEcpm: ' ', updatedAt: 5 }, { enabledNetworks: [], floorEcpm: null, updatedAt: null }],
  ])('rule %j reads %j', (response, rule) => {
    expect(normalizeMediationRule(response as never)).toEqual(rule);
  });

  it('reads ranking rows in order with their fallbacks', () => {
    expect(
      normalizeMediationRanking([
        { network: 'admob', ecpm: '2.1', fillRate: '0.9', score: 0.85 },
        { ecpm: 2.5, cpm: '3', rateFill: '0.5', score: 'abc' },
        { network: ' ', ecpm: null, cpm: '1.5' },
      ] as never),
    ).toEqual([
      { network: 'admob', ecpm: '2.1', fillRate: '0.9', score: 0.85 },
      { network: 'network-2', ecpm: '--', fillRate: '0.5', score: 0 },
      { network: 'network-3', ecpm: '1.5', fillRate: '--', score: 0 },
    ]);
  });
});
