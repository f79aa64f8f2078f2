import { describe, expect, it } from 'vitest';
import {
  INITIAL_RULE_FORM,
  normalizeAlertRules,
  normalizeChannelRoutes,
  ruleConditionText,
  ruleFormOf,
  savedRouteTarget,
  scanCounters,
  thresholdText,
  validateAlertRuleForm,
  validateRouteForm,
  type AlertRuleForm,
} from './model';

describe('thresholdText', () => {
  it.each([
    ['decimal text as sent', '100', '100'],
    ['text with decimals', '0.5', '0.5'],
    ['whole number', 100, '100'],
    ['fraction', 0.25, '0.25'],
    ['negative', -3.5, '-3.5'],
    ['tiny number without exponent', 1e-7, '0.0000001'],
    ['huge number without exponent', 1e21, '1000000000000000000000'],
    ['missing', undefined, '0'],
    ['blank text', '  ', '0'],
    ['not finite', Number.NaN, '0'],
    ['infinity', Number.POSITIVE_INFINITY, '0'],
    ['boolean', true, '0'],
  ])('%s', (_, value, text) => {
    expect(thresholdText(value)).toBe(text);
  });
});

describe('normalizeAlertRules', () => {
  // Rules without a kind (all rules of older backends) are threshold rules.
  const asThreshold = { kind: 'threshold', direction: 'fall', changePercent: '20' };

  it('reads a complete rule and fills fallbacks by position', () => {
    expect(
      normalizeAlertRules([
        { id: 'ar_1', metric: 'rate_fill', op: 'lt', threshold: '0.5', windowSpec: '7d', channels: ['inapp', 'email', 3], enabled: false, updatedAt: 't' },
        { threshold: 100, window_spec: '12h', updated_at: 'u' },
        'junk',
      ]),
    ).toEqual([
      { id: 'ar_1', metric: 'rate_fill', op: 'lt', threshold: '0.5', windowSpec: '7d', channels: ['inapp', 'email'], enabled: false, updatedAt: 't', ...asThreshold },
      { id: 'rule-2', metric: 'fee_received', op: 'gt', threshold: '100', windowSpec: '12h', channels: [], enabled: true, updatedAt: 'u', ...asThreshold },
      { id: 'rule-3', metric: 'fee_received', op: 'gt', threshold: '0', windowSpec: '1d', channels: [], enabled: true, updatedAt: undefined, ...asThreshold },
    ]);
    expect(normalizeAlertRules(null)).toEqual([]);
  });

  it('edits a numeric threshold as its own value, so saving unchanged keeps it', () => {
    const [rule] = normalizeAlertRules([{ id: 'ar_9', threshold: 100 }]);
    const saved = validateAlertRuleForm(ruleFormOf(rule));
    expect(saved).toMatchObject({ ok: true, body: { threshold: '100' } });
    expect(ruleConditionText(rule)).toBe('净收入 高于 100，周期 1 天');
  });

  it('reads a change rule, and editing it unchanged sends the same change rule back', () => {
    const [rule, unknownKind] = normalizeAlertRules([
      { id: 'ar_7', kind: 'change', metric: 'fee_received', op: 'lt', threshold: '20', direction: 'fall', changePercent: '20', windowSpec: '1d', channels: ['inapp'] },
      { id: 'ar_8', kind: 'trend', op: 'lt', threshold: '5' },
    ]);
    expect(rule).toMatchObject({ kind: 'change', direction: 'fall', changePercent: '20' });
    expect(unknownKind).toMatchObject({ kind: 'threshold', op: 'lt', threshold: '5' });
    expect(validateAlertRuleForm(ruleFormOf(rule))).toEqual({
      ok: true,
      body: { kind: 'change', metric: 'fee_received', direction: 'fall', changePercent: '20', windowSpec: '1d', channels: ['inapp'], enabled: true },
    });
    // Switched to a threshold rule, the form starts from the usual comparison, not the mirrored "lt 20".
    expect(validateAlertRuleForm({ ...ruleFormOf(rule), kind: 'threshold' })).toMatchObject({ ok: true, body: { op: 'gt', threshold: '100' } });
  });
});

describe('ruleConditionText', () => {
  it.each<[string, Parameters<typeof ruleConditionText>[0], string]>([
    ['money in grouped figures, hours', { metric: 'gross_revenue', op: 'gte', threshold: '12345.5', windowSpec: '12h' }, '总收入 不低于 12,345.5，周期 12 小时'],
    ['a rate as a percentage', { metric: 'rate_fill', op: 'lt', threshold: '0.5', windowSpec: '7d' }, '填充率 低于 50.00 %，周期 7 天'],
    ['a count without decimals', { metric: 'quantity_show', op: 'lte', threshold: '1000', windowSpec: '1d' }, '展示 不高于 1,000，周期 1 天'],
    ['the click rate has a name', { metric: 'ctr', op: 'eq', threshold: '0.01', windowSpec: '30d' }, '点击率 等于 1.00 %，周期 30 天'],
    ['unknown codes and texts stay as sent', { metric: 'odd_metric', op: 'near', threshold: 'n/a', windowSpec: 'soon' }, 'odd metric near n/a，周期 soon'],
    ['a fall day on day', { kind: 'change', metric: 'fee_received', op: 'lt', threshold: '20', direction: 'fall', changePercent: '20', windowSpec: '1d' }, '净收入 日环比降幅超过 20 %，周期 1 天'],
    ['a rise week on week', { kind: 'change', metric: 'quantity_request', op: 'gt', threshold: '12.5', direction: 'rise', changePercent: '12.5', windowSpec: '7d' }, '请求 周环比增幅超过 12.5 %，周期 7 天'],
    ['other windows against the window before', { kind: 'change', metric: 'rate_fill', op: 'gt', threshold: '1500', direction: 'rise', changePercent: '1500', windowSpec: '30d' }, '填充率 环比增幅超过 1,500 %，周期 30 天'],
  ])('%s', (_label, rule, expected) => {
    expect(ruleConditionText(rule)).toBe(expected);
  });
});

describe('validateAlertRuleForm', () => {
  it.each<[string, AlertRuleForm, unknown]>([
    ['initial values', INITIAL_RULE_FORM, { ok: true, body: { metric: 'fee_received', op: 'gt', threshold: '100', windowSpec: '1d', channels: ['inapp'], enabled: true } }],
    ['channels of blanks save none', { ...INITIAL_RULE_FORM, channels: '  ' }, { ok: true, body: expect.objectContaining({ channels: [] }) }],
    ['channels split and deduplicated', { ...INITIAL_RULE_FORM, channels: 'inapp, email inapp' }, { ok: true, body: expect.objectContaining({ channels: ['inapp', 'email'] }) }],
    ['letters as threshold', { ...INITIAL_RULE_FORM, threshold: 'abc' }, { ok: false, messages: ['Threshold must be numeric'] }],
    ['empty threshold', { ...INITIAL_RULE_FORM, threshold: ' ' }, { ok: false, messages: ['Threshold is required'] }],
    ['metric and threshold empty', { ...INITIAL_RULE_FORM, metric: '', threshold: '' }, { ok: false, messages: ['Metric is required', 'Threshold is required'] }],
    ['window and operator empty', { ...INITIAL_RULE_FORM, windowSpec: '', op: ' ' }, { ok: false, messages: ['Window is required', 'Operator is required'] }],
    [
      'a change rule, without operator or threshold',
      { ...INITIAL_RULE_FORM, kind: 'change', op: '', threshold: 'x', direction: 'rise', changePercent: ' 35.5 ', windowSpec: '7d' },
      { ok: true, body: { kind: 'change', metric: 'fee_received', direction: 'rise', changePercent: '35.5', windowSpec: '7d', channels: ['inapp'], enabled: true } },
    ],
    ['change: empty percentage', { ...INITIAL_RULE_FORM, kind: 'change', changePercent: ' ' }, { ok: false, messages: ['请填写变化幅度'] }],
    ['change: letters', { ...INITIAL_RULE_FORM, kind: 'change', changePercent: 'abc' }, { ok: false, messages: ['变化幅度必须是数字'] }],
    ['change: negative', { ...INITIAL_RULE_FORM, kind: 'change', changePercent: '-20' }, { ok: false, messages: ['变化幅度必须大于 0'] }],
    ['change: zero', { ...INITIAL_RULE_FORM, kind: 'change', changePercent: '0' }, { ok: false, messages: ['变化幅度必须大于 0'] }],
    ['change: exponent the backend refuses', { ...INITIAL_RULE_FORM, kind: 'change', changePercent: '2e1' }, { ok: false, messages: ['变化幅度最多保留六位小数'] }],
    ['change: a fall of all of it', { ...INITIAL_RULE_FORM, kind: 'change', direction: 'fall', changePercent: '100' }, { ok: false, messages: ['降幅必须小于 100 %'] }],
    ['change: a rise past 100 % is fine', { ...INITIAL_RULE_FORM, kind: 'change', direction: 'rise', changePercent: '150' }, { ok: true, body: expect.objectContaining({ changePercent: '150' }) }],
    ['change: an absurd rise', { ...INITIAL_RULE_FORM, kind: 'change', direction: 'rise', changePercent: '20000' }, { ok: false, messages: ['变化幅度不能超过 10000 %'] }],
    ['change: metric and window empty', { ...INITIAL_RULE_FORM, kind: 'change', metric: ' ', windowSpec: '' }, { ok: false, messages: ['Metric is required', 'Window is required'] }],
  ])('%s', (_, form, expected) => {
    expect(validateAlertRuleForm(form)).toEqual(expected);
  });
});

describe('channel routes', () => {
  const routes = normalizeChannelRoutes([{ id: 'rt_1', channel: 'email', target: 'finance@lumora.example' }, 7]);

  it('reads routes; a non-object element is an empty one; a non-list is none', () => {
    expect(routes).toEqual([
      { id: 'rt_1', channel: 'email', target: 'finance@lumora.example' },
      { id: 'route-2', channel: '--', target: '--' },
    ]);
    expect(normalizeChannelRoutes({ channel: 'email' })).toEqual([]);
  });

  it('prefills from the saved route of the channel only', () => {
    expect(savedRouteTarget(routes, ' email ')).toBe('finance@lumora.example');
    expect(savedRouteTarget(routes, 'webhook')).toBeUndefined();
  });

  it.each([
    ['complete', 'email', ' ops@lumora.example ', { ok: true, body: { channel: 'email', target: 'ops@lumora.example', enabled: true } }],
    ['blank target', 'email', '  ', { ok: false, messages: ['Target is required'] }],
    ['blank channel', ' ', 'x', { ok: false, messages: ['Channel is required'] }],
  ])('route form: %s', (_, channel, target, expected) => {
    expect(validateRouteForm(channel, target)).toEqual(expected);
  });
});

describe('scanCounters', () => {
  it.each([
    ['all counters', { scanned: 4, fired: 1, skipped: 0, failed: 1200 }, ['4', '1', '0', '1,200']],
    ['no fired', { scanned: 4, skipped: 1, failed: 0 }, ['4', '--', '1', '0']],
    ['a plain number', 3, ['--', '--', '--', '--']],
  ])('%s', (_, response, values) => {
    expect(scanCounters(response).map((c) => c.value)).toEqual(values);
    expect(scanCounters(response).map((c) => c.label)).toEqual(['已检查', '已触发', '已跳过', '投递失败']);
  });
});
