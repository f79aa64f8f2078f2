import { describe, expect, it } from 'vitest';
import { normalizeAlertRules } from '../alerts/model';
import { normalizeApiKeys, normalizeWebhooks } from '../openApi/model';
import { auditActionLabel, auditCount, auditExportFileName, auditResourceLabel, auditSourceLabel, buildTimeline } from './model';

describe('audit label maps', () => {
  it.each([
    ['enterprise', '核心审计'],
    ['openclaw-runtime', 'AI 执行'],
    ['chatwoot', '客服系统'],
    ['logto', '身份系统'],
    ['other-source', 'other-source'],
  ])('source %s', (source, label) => expect(auditSourceLabel(source)).toBe(label));

  it.each([
    ['withdrawal.approve', '提现审批'],
    ['withdrawal.pay', '提现付款'],
    ['withdrawal.request', '提现申请'],
    ['mon.placement.optimize', '广告位优化建议'],
    ['ad_unit.create', 'ad unit create'],
    ['api-key.revoke', 'api key revoke'],
    ['toString', 'toString'],
  ])('action %s', (action, label) => expect(auditActionLabel(action)).toBe(label));

  it.each([
    [undefined, '审计记录'],
    ['', '审计记录'],
    ['mon_withdrawals', '提现记录'],
    ['mon_ad_units', '广告位'],
    ['mon_open_api_keys', '开放 API key'],
    ['mon_webhook_subscriptions', '系统通知地址'],
    ['mon_alert_rules', 'mon_alert_rules'],
  ])('resource %s', (type, label) => expect(auditResourceLabel(type)).toBe(label));
});

const NOW = new Date('2026-12-12T12:00:00Z');
const many = <T,>(n: number, make: (i: number) => T) => Array.from({ length: n }, (_, i) => make(i));

describe('buildTimeline', () => {
  it('takes 8, 5, 4, 4 and 4 entries in source order', () => {
    const entries = buildTimeline({
      audit: many(30, (i) => ({ id: String(i), source: 'enterprise', action: 'x.y' })),
      withdrawals: many(20, (i) => ({ id: `w${i}`, status: 'requested' })),
      keys: normalizeApiKeys(many(6, (i) => ({ id: `k${i}`, name: `K${i}` })), NOW),
      webhooks: normalizeWebhooks(many(6, (i) => ({ id: `h${i}`, url: `https://h${i}.example` }))),
      rules: normalizeAlertRules(many(6, (i) => ({ id: `r${i}` }))),
    });
    expect(entries).toHaveLength(25);
    expect(entries.map((e) => e.family)).toEqual([
      ...Array(8).fill('核心审计'),
      ...Array(5).fill('提现结算'),
      ...Array(4).fill('接口与通知'),
      ...Array(4).fill('系统通知'),
      ...Array(4).fill('预警规则'),
    ]);
  });

  it('builds each kind of entry', () => {
    const [audit, bare, paid, revokedKey, webhook, rule] = buildTimeline({
      audit: [
        { id: '41', source: 'enterprise', action: 'ad_unit.create', resourceType: 'mon_ad_units', resourceId: 'unit_8', occurredAt: '2026-12-01T00:00:00Z' },
        { id: '42', source: 'openclaw-runtime', action: 'mon.placement.optimize' },
      ],
      withdrawals: [{ id: 'w1', status: 'paid', amount: '1200.5', currency: 'USD', payeeEnterpriseId: 'ent_x', requestedAt: 'r', approvedAt: 'a', paidAt: 'p' }],
      keys: normalizeApiKeys([{ id: 'k', name: 'Old', keyPrefix: 'lmk_1', scopes: [], revokedAt: 'x' }], NOW),
      webhooks: normalizeWebhooks([{ id: 'h', url: 'https://h.example', events: ['a.b', 'c.d'], isActive: false, createdAt: 'c' }]),
      rules: normalizeAlertRules([{ id: 'ar_1', metric: 'fee_received', windowSpec: '7d', enabled: true }]),
    });
    expect(audit).toMatchObject({ action: 'ad unit create', record: '广告位', object: 'unit_8', title: 'ad unit create', detail: '广告位 / unit_8', status: '核心审计', time: '2026-12-01T00:00:00Z', color: 'success' });
    expect(bare).toMatchObject({ family: 'AI 执行', record: '审计记录', object: '42', detail: '审计记录 / AI 执行', time: '42', color: 'warning' });
    expect(paid).toMatchObject({ action: '付款', title: '提现已付款', time: 'p', object: 'ent_x', color: 'success' });
    expect(paid.detail).toMatch(/^1,200\.50 USD \/ ent_x$/);
    expect(revokedKey).toMatchObject({ action: '停用', title: 'API Key 已停用', detail: 'Old / 未设置权限', time: 'lmk_1', color: 'danger' });
    expect(webhook).toMatchObject({ action: '停用', title: '通知地址已停用', detail: 'https://h.example / a.b, c.d', time: 'c', color: 'default' });
    expect(rule).toMatchObject({ action: '更新', title: '预警规则已启用', detail: '阈值规则 / 7d', status: '已启用', time: 'ar_1', color: 'warning' });
  });
});

describe('audit counts and export name', () => {
  it('counts the loaded records when total is absent', () => {
    expect(auditCount(undefined, 3)).toBe(3);
    expect(auditCount(120, 3)).toBe(120);
  });

  it('names the export by the UTC date', () => {
    expect(auditExportFileName(new Date('2026-12-12T23:30:00-05:00'))).toBe('lumora-monetization-audit-2026-12-13.csv');
    expect(auditExportFileName(new Date('2026-12-12T10:00:00Z'))).toBe('lumora-monetization-audit-2026-12-12.csv');
  });
});
