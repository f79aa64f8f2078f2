/**
 * The withdrawal page as data: the payee's balance, the withdrawal rows, the
 * metric strip and which actions a row offers in which view.
 */
import { formatMoney, formatMoneyFull, statusColor, statusLabel, toNumber } from '../../../frame/format';
import type { PayeeBalance, Withdrawal } from '../../../api/monetizationApi';
import type { MetricItem } from '../../../frame/kit';
import type { View } from '../../../frame/views';
import { asRecord, asRecordList, firstNonBlank } from '../../shared/records';

export const BALANCE_LIMIT = 10;
export const WITHDRAWAL_LIMIT = 20;
/** Rows the table shows; the heading chip counts every loaded one. */
export const TABLE_ROWS = 12;

export interface BalanceSummary {
  currency: string;
  /** The available amount exactly as the service sent it (decimal text), for the request check. */
  availableText: string;
  available: number;
  /** The pending amount as sent (decimal text). */
  pendingText: string;
  pending: number;
}

export const EMPTY_BALANCE: BalanceSummary = { currency: 'USD', availableText: '0', available: 0, pendingText: '0', pending: 0 };

const decimalText = (value: unknown) => (typeof value === 'number' || typeof value === 'string' ? String(value) : '0');

/** The first balance record (the caller's own: the service sends it first), or no balance. */
export function balanceSummary(response: readonly PayeeBalance[] | unknown): BalanceSummary {
  const first = asRecordList(response)[0] as PayeeBalance | undefined;
  if (!first) return EMPTY_BALANCE;
  const available: unknown = first.availableAmount;
  return {
    currency: firstNonBlank(first.currency) ?? 'USD',
    availableText: decimalText(available),
    available: toNumber(available),
    pendingText: decimalText(first.pendingAmount),
    pending: toNumber(first.pendingAmount),
  };
}

export interface WithdrawalRow {
  id: string;
  /** Decimal text as sent. */
  amount: string;
  currency: string;
  payeeEnterpriseId: string | undefined;
  payeeName: string | undefined;
  requestedAt: string | undefined;
  approvedAt: unknown;
  paidAt: unknown;
  payChannel: unknown;
  payRef: unknown;
  status: string;
  /** The status of the withdrawal's latest approval, when it has one. */
  approvalStatus: string | undefined;
  /** Who decides the latest approval: the name, and the employee id. */
  approverName: string | undefined;
  approverId: string | undefined;
}

/** The withdrawal records in received order; a record without an id gets a position-numbered one. */
export function withdrawalRows(response: readonly Withdrawal[] | unknown): WithdrawalRow[] {
  return (asRecordList(response) as Withdrawal[]).map((record, index) => {
    const amount: unknown = record.amount;
    return {
      id: firstNonBlank(record.id) ?? `withdrawal-${index + 1}`,
      amount: typeof amount === 'number' || typeof amount === 'string' ? String(amount) : '0',
      currency: firstNonBlank(record.currency) ?? 'USD',
      payeeEnterpriseId: firstNonBlank(record.payeeEnterpriseId),
      payeeName: firstNonBlank(record.payeeName),
      requestedAt: firstNonBlank(record.requestedAt),
      approvedAt: record.approvedAt,
      paidAt: record.paidAt,
      payChannel: record.payChannel,
      payRef: record.payRef,
      status: firstNonBlank(record.status) ?? '',
      approvalStatus: firstNonBlank(asRecord(record.approval).status),
      approverName: firstNonBlank(asRecord(record.approval).approverName),
      approverId: firstNonBlank(asRecord(record.approval).approverEmployeeId),
    };
  });
}

const PAY_CHANNELS: Readonly<Record<string, string>> = { connected_account: '登记收款账户' };

/** How a withdrawal was paid, in words; null for a channel without words (shown as its code). */
export function payChannelLabel(channel: unknown): string | null {
  const code = typeof channel === 'string' ? channel : '';
  return Object.prototype.hasOwnProperty.call(PAY_CHANNELS, code) ? PAY_CHANNELS[code] : null;
}

export interface WithdrawalData {
  balance: BalanceSummary;
  withdrawals: WithdrawalRow[];
}

/** An approval was created and nobody has decided it yet. */
export function awaitingApproval(row: Pick<WithdrawalRow, 'status' | 'approvalStatus'>): boolean {
  return row.status === 'requested' && row.approvalStatus === 'pending';
}

export const AWAITING_APPROVAL_LABEL = '审批中';

/** The state chip: "审批中" while an approval is pending, else the shared status label and colour. */
export function withdrawalStatusChip(row: Pick<WithdrawalRow, 'status' | 'approvalStatus'>): {
  label: string;
  color: ReturnType<typeof statusColor>;
} {
  if (awaitingApproval(row)) return { label: AWAITING_APPROVAL_LABEL, color: 'warning' };
  const status = row.status === '' ? undefined : row.status;
  return { label: statusLabel(status), color: statusColor(status) };
}

export function withdrawalMetrics(balance: BalanceSummary, withdrawals: readonly WithdrawalRow[]): MetricItem[] {
  const approved = withdrawals.filter((w) => w.status === 'approved').length;
  const paid = withdrawals.filter((w) => w.status === 'paid').length;
  return [
    {
      label: '可提现',
      value: formatMoney(balance.availableText, balance.currency),
      title: formatMoneyFull(balance.availableText, balance.currency),
      hint: '可申请提现的余额',
      tone: balance.available > 0 ? 'good' : 'warning',
    },
    { label: '待确认', value: formatMoney(balance.pendingText, balance.currency), title: formatMoneyFull(balance.pendingText, balance.currency), hint: '暂不可提现' },
    { label: '申请数', value: String(withdrawals.length), hint: '最近申请' },
    { label: '已通过', value: String(approved), hint: '待付款', ...(approved > 0 ? { tone: 'warning' as const } : {}) },
    { label: '已付款', value: String(paid), hint: '已完成转账' },
  ];
}

export type MenuAction = 'approve' | 'reject' | 'cancel';

/** What a row's action cell holds. */
export type RowActions =
  | { kind: 'readonly' }
  | { kind: 'complete' }
  | { kind: 'closed' }
  | { kind: 'review' }
  | { kind: 'requested'; primary: 'createApproval' | null; menu: MenuAction[] }
  | { kind: 'approved'; primary: 'pay'; menu: MenuAction[] };

const CLOSED = new Set(['rejected', 'cancelled', 'failed']);

/** The actions by view and state; only the platform moves a withdrawal on. */
export function rowActions(view: View, row: Pick<WithdrawalRow, 'status' | 'approvalStatus'>): RowActions {
  if (view !== 'platform') return { kind: 'readonly' };
  if (row.status === 'paid') return { kind: 'complete' };
  if (CLOSED.has(row.status)) return { kind: 'closed' };
  if (row.status === 'requested') {
    // a second approval for the same request is refused by the service
    return { kind: 'requested', primary: awaitingApproval(row) ? null : 'createApproval', menu: ['approve', 'reject', 'cancel'] };
  }
  if (row.status === 'approved') return { kind: 'approved', primary: 'pay', menu: ['cancel'] };
  return { kind: 'review' };
}
