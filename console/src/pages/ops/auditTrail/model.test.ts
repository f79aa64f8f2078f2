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
    ['ad_unit.create', '新增广告位'],
    ['user.sign_in', '用户登录'],
    ['api-key.revoke', 'api-key.revoke'],
    ['toString', 'toString'],
  ])('action %s', (action, label) => expect(auditActionLabel(action)).toBe(label));

  it.each([
    [undefined, '审计记录'],
    ['', '审计记录'],
    ['mon_withdrawals', '提现记录'],
    ['mon_ad_units', '广告位'],
    ['mon_open_api_keys', 'API Key'],
    ['mon_webhook_subscriptions', '系统通知地址'],
    ['mon_alert_rules', '预警规则'],
    ['mon_unknown_things', 'mon_unknown_things'],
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

  it('builds each kind of entry: words, names beside ids, and the time each happened', () => {
    const [audit, bare, paid, revokedKey, webhook, rule] = buildTimeline({
      audit: [
        {
          id: '41', source: 'enterprise', action: 'ad_unit.create', resourceType: 'mon_ad_units', resourceId: 'unit_8', occurredAt: '2026-12-01T00:00:00Z',
          actorUserId: 'usr_admin', actorName: 'Platform Admin', actorEmail: 'admin@x.example',
        },
        { id: '42', source: 'openclaw-runtime', action: 'mon.placement.experiment', actorEmail: 'bot@x.example' },
      ],
      withdrawals: [
        { id: 'w1', status: 'paid', amount: '1200.5', currency: 'USD', payeeEnterpriseId: 'ent_x', payeeName: 'Bluebird Games', requestedAt: 'r', approvedAt: 'a', paidAt: 'p' },
      ],
      keys: normalizeApiKeys([{ id: 'k', name: 'Old', keyPrefix: 'lmk_1', scopes: [], createdAt: 'c', revokedAt: 'x' }], NOW),
      webhooks: normalizeWebhooks([{ id: 'h', url: 'https://h.example', events: ['a.b', 'c.d'], isActive: false, createdAt: 'c' }]),
      rules: normalizeAlertRules([{ id: 'ar_1', metric: 'fee_received', op: 'lt', threshold: '100', windowSpec: '7d', enabled: true, updatedAt: 'u' }]),
    });
    expect(audit).toMatchObject({
      action: '新增广告位', actionIsCode: false, record: '广告位', object: { id: 'unit_8' }, actor: { name: 'Platform Admin', id: 'usr_admin' },
      title: '新增广告位', detail: '广告位', status: '核心审计', time: '2026-12-01T00:00:00Z', color: 'success',
    });
    // an action without words stays its code; with no occurrence time there is no time, never an id
    expect(bare).toMatchObject({ family: 'AI 执行', action: 'mon.placement.experiment', actionIsCode: true, record: '审计记录', object: { id: '42' }, time: undefined, color: 'warning' });
    expect(bare.actor).toEqual({ name: 'bot@x.example', id: undefined });
    expect(paid).toMatchObject({ action: '付款', title: '提现已付款', time: 'p', object: { name: 'Bluebird Games', id: 'ent_x' }, detail: '金额 $1,200.50', color: 'success' });
    expect(revokedKey).toMatchObject({ action: '停用', title: 'API Key 已停用', object: { name: 'Old', id: 'lmk_1' }, detail: '未设置权限', time: 'x', color: 'danger' });
    expect(webhook).toMatchObject({ action: '停用', title: '通知地址已停用', object: { name: 'https://h.example' }, detail: '2 个通知事件', time: 'c', color: 'default' });
    expect(rule).toMatchObject({ action: '更新', title: '预警规则已启用', object: { word: '净收入' }, detail: '净收入 低于 100，周期 7 天', status: '已启用', time: 'u' });
    const [ruleWithoutTime] = buildTimeline({ audit: [], withdrawals: [], keys: [], webhooks: [], rules: normalizeAlertRules([{ id: 'ar_2' }]) });
    expect(ruleWithoutTime.time).toBeUndefined();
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
