import { describe, expect, it } from 'vitest';
import type { View } from '../../../frame/views';
import {
  balanceSummary,
  EMPTY_BALANCE,
  rowActions,
  withdrawalMetrics,
  withdrawalRows,
  withdrawalStatusChip,
  type RowActions,
} from './model';
import { approvalBody, APPROVER_MISSING, EMPTY_PAYOUT_SETTINGS, payBody, PAYOUT_ACCOUNT_MISSING } from './payoutSettings';

describe('balanceSummary', () => {
  it.each<[string, unknown, typeof EMPTY_BALANCE]>([
    ['an empty list: nothing available in USD', [], EMPTY_BALANCE],
    ['not a list', { message: 'x' }, EMPTY_BALANCE],
    [
      'the first record only, text kept exactly',
      [
        { currency: 'USD', availableAmount: '1850.250000', pendingAmount: '300.000000' },
        { currency: 'USD', availableAmount: '9', pendingAmount: '9' },
      ],
      { currency: 'USD', availableText: '1850.250000', available: 1850.25, pendingText: '300.000000', pending: 300 },
    ],
    ['another currency', [{ currency: 'CNY', availableAmount: '5', pendingAmount: '1.5' }], { currency: 'CNY', availableText: '5', available: 5, pendingText: '1.5', pending: 1.5 }],
    // an unreadable amount shows as 0 and never lets a request through (the form checks the text)
    ['unreadable amounts', [{ availableAmount: 'abc', pendingAmount: null }], { currency: 'USD', availableText: 'abc', available: 0, pendingText: '0', pending: 0 }],
  ])('%s', (_name, response, expected) => {
    expect(balanceSummary(response)).toEqual(expected);
  });
});

describe('withdrawalRows', () => {
  it('reads the records in received order with their latest approval', () => {
    const rows = withdrawalRows([
      {
        id: 'wd_1', amount: '12.500000', currency: 'USD', payeeEnterpriseId: 'ent_m', payeeName: 'Bluebird Games', requestedAt: '2026-12-01T09:30:00Z', approvedAt: null,
        status: 'requested', approval: { status: 'pending', approverEmployeeId: 'usr_finance', approverName: 'Platform Finance' },
      },
      { amount: 3, status: 'paid', payRef: 'PAY-1', payChannel: 'connected_account', requestedAt: '' },
    ]);
    expect(rows[0]).toMatchObject({
      id: 'wd_1', amount: '12.500000', payeeEnterpriseId: 'ent_m', payeeName: 'Bluebird Games', approvalStatus: 'pending', approvedAt: null,
      approverName: 'Platform Finance', approverId: 'usr_finance',
    });
    expect(rows[1]).toMatchObject({
      id: 'withdrawal-2', amount: '3', currency: 'USD', payeeName: undefined, requestedAt: undefined, payRef: 'PAY-1', payChannel: 'connected_account',
      approvalStatus: undefined, approverName: undefined,
    });
  });
});

describe('withdrawalMetrics', () => {
  const rows = withdrawalRows([{ status: 'approved' }, { status: 'approved' }, { status: 'paid' }, { status: 'requested' }]);
  it('counts by state and tones what waits', () => {
    const items = withdrawalMetrics({ currency: 'USD', availableText: '1234.5', available: 1234.5, pendingText: '12.500001', pending: 12.500001 }, rows);
    expect(items.map((i) => [i.label, i.value, i.hint, i.tone])).toEqual([
      ['可提现', '$1,234.50', '可申请提现的余额', 'good'],
      ['待确认', '$12.50', '暂不可提现', undefined],
      ['申请数', '4', '最近申请', undefined],
      ['已通过', '2', '待付款', 'warning'],
      ['已付款', '1', '已完成转账', undefined],
    ]);
  });
  it('warns when nothing is available and leaves 已通过 untoned when none waits', () => {
    const items = withdrawalMetrics(EMPTY_BALANCE, []);
    expect(items[0]).toMatchObject({ value: '$0.00', tone: 'warning' });
    expect(withdrawalMetrics({ ...EMPTY_BALANCE, currency: 'CNY', pendingText: '0.125', pending: 0.125 }, [])[1]).toMatchObject({ value: '¥0.13', title: '¥0.125' });
    expect(items[3].tone).toBeUndefined();
  });
});

describe('rowActions by view and state', () => {
  const requested = { kind: 'requested', primary: 'createApproval', menu: ['approve', 'reject', 'cancel'] };
  it.each<[View, string, string | undefined, RowActions]>([
    ['merchant', 'requested', undefined, { kind: 'readonly' }],
    ['agent', 'approved', undefined, { kind: 'readonly' }],
    ['merchant', 'paid', undefined, { kind: 'readonly' }],
    ['platform', 'paid', undefined, { kind: 'complete' }],
    ['platform', 'rejected', undefined, { kind: 'closed' }],
    ['platform', 'cancelled', undefined, { kind: 'closed' }],
    ['platform', 'failed', undefined, { kind: 'closed' }],
    ['platform', 'requested', undefined, requested as RowActions],
    // a decided approval (rejected earlier, request re-opened) lets a new one be created
    ['platform', 'requested', 'approved', requested as RowActions],
    ['platform', 'requested', 'pending', { kind: 'requested', primary: null, menu: ['approve', 'reject', 'cancel'] }],
    ['platform', 'approved', 'approved', { kind: 'approved', primary: 'pay', menu: ['cancel'] }],
    ['platform', 'pending', undefined, { kind: 'review' }],
    ['platform', 'something new', undefined, { kind: 'review' }],
  ])('%s × %s (approval %s)', (view, status, approvalStatus, expected) => {
    expect(rowActions(view, { status, approvalStatus })).toEqual(expected);
  });
});

describe('withdrawalStatusChip', () => {
  it.each<[string, string | undefined, string, string]>([
    ['requested', undefined, '待处理', 'warning'],
    ['requested', 'pending', '审批中', 'warning'],
    ['approved', 'approved', '已通过', 'success'],
    ['paid', undefined, '已付款', 'success'],
    ['cancelled', undefined, '已取消', 'default'],
    ['', undefined, '--', 'default'],
  ])('%s (approval %s) -> %s', (status, approvalStatus, label, color) => {
    expect(withdrawalStatusChip({ status, approvalStatus })).toEqual({ label, color });
  });
});

describe('payout settings checks', () => {
  it.each([
    ['blank approver', { ...EMPTY_PAYOUT_SETTINGS, submitterEmployeeId: 'emp-1', approverEmployeeId: '   ' }, { ok: false, message: APPROVER_MISSING }],
    ['approver and submitter trimmed', { ...EMPTY_PAYOUT_SETTINGS, submitterEmployeeId: ' emp-1 ', approverEmployeeId: ' emp-2' }, { ok: true, body: { submitterEmployeeId: 'emp-1', approverEmployeeId: 'emp-2' } }],
    ['blank submitter is left to the service', { ...EMPTY_PAYOUT_SETTINGS, approverEmployeeId: 'emp-2' }, { ok: true, body: { submitterEmployeeId: '', approverEmployeeId: 'emp-2' } }],
  ])('approval: %s', (_name, settings, expected) => {
    expect(approvalBody(settings)).toEqual(expected);
  });
  it.each([
    ['blank account', { ...EMPTY_PAYOUT_SETTINGS, connectedAccountId: ' \t' }, { ok: false, message: PAYOUT_ACCOUNT_MISSING }],
    ['account trimmed', { ...EMPTY_PAYOUT_SETTINGS, connectedAccountId: ' acct_1 ' }, { ok: true, body: { connectedAccountId: 'acct_1' } }],
  ])('pay: %s', (_name, settings, expected) => {
    expect(payBody(settings)).toEqual(expected);
  });
});
