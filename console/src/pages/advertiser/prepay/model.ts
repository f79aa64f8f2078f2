/**
 * Prepaid balances as pure rules: the records, the recharge body with its
 * amount check, and the line that reports the last recharge.
 */
import { statusLabel } from '../../../frame/format';
import type { RechargeBody } from '../../../api';
import { checkPositiveDecimal } from '../formCheck';
import { type FormCheck } from '../../../frame/format';

export const BALANCE_LIMIT = 20;
export const INITIAL_AMOUNT = '100.00';
export const RECHARGE_CURRENCY = 'USD';

/** The amount must be a decimal above zero with at most six decimals; nothing is sent otherwise. */
export function validateRecharge(amountText: string): FormCheck<RechargeBody> {
  const amount = amountText.trim();
  const message = checkPositiveDecimal(amount, 'Amount must be positive', 'Amount may have at most 6 decimals');
  return message ? { ok: false, messages: [message] } : { ok: true, body: { amount, currency: RECHARGE_CURRENCY } };
}

/** The line for a recharge credited without any payment being collected (no payment channel behind the service). */
export const CREDITED_WITHOUT_PAYMENT = '已入账 · 参考后端无支付渠道';

/**
 * "充值状态 " and what happened: credited without payment when the answer says no payment
 * channel was used (never a payment success), else the answer's status, else its currency,
 * else "已记录".
 */
export function rechargeLine(response: unknown): string {
  const record =
    response !== null && typeof response === 'object' && !Array.isArray(response) ? (response as Record<string, unknown>) : { response };
  if (record.paymentChannel === 'none') return `充值状态 ${CREDITED_WITHOUT_PAYMENT}`;
  if (typeof record.status === 'string' && record.status !== '') return `充值状态 ${statusLabel(record.status)}`;
  if (typeof record.currency === 'string' && record.currency !== '') return `充值状态 已记录（${record.currency}）`;
  return '充值状态 已记录';
}
