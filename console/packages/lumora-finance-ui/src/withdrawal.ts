/**
 * Rules of the withdrawal request form: whether the payee may ask at all,
 * and whether the typed amount may be sent.
 */
import { decimalMicros } from './decimal';

/** The balance as the request form sees it; `available` may be a decimal text. */
export interface WithdrawalBalance {
  currency: string;
  available: number | string;
}

/** What the form hands its request handler: the amount as the trimmed typed text. */
export interface WithdrawalRequest {
  amount: string;
  currency: string;
  note?: string;
}

export const NO_AVAILABLE_BALANCE = 'No available balance';
export const READY_TO_REQUEST = 'Ready';
export const AMOUNT_EXCEEDS_AVAILABLE = 'Amount exceeds available balance';
export const AMOUNT_NOT_DECIMAL = 'Enter an amount above 0 with at most 6 decimals';

export interface WithdrawalRequestState {
  canRequest: boolean;
  label: typeof NO_AVAILABLE_BALANCE | typeof READY_TO_REQUEST;
}

/** A request may be made only when the available amount is readable and above 0. */
export function withdrawalRequestState(balance: Pick<WithdrawalBalance, 'available'>): WithdrawalRequestState {
  const available = decimalMicros(balance.available);
  return available !== null && available > 0n
    ? { canRequest: true, label: READY_TO_REQUEST }
    : { canRequest: false, label: NO_AVAILABLE_BALANCE };
}

/** Digits, optionally a point and one to six decimals: the form the service reads. */
const SENDABLE_AMOUNT = /^\d+(\.\d{1,6})?$/;

export interface AmountCheck {
  /** True when the amount may be sent. */
  allowed: boolean;
  /** The trimmed text to send, when allowed. */
  amount?: string;
  /** Why the field is invalid; absent for an empty field or a zero amount, which only keep the button disabled. */
  message?: string;
}

/**
 * The typed amount against the balance. The text must be a plain positive
 * decimal with at most six decimals and at most the available amount; the
 * exact text is what is sent, so what the user typed is what the service reads.
 */
export function checkWithdrawalAmount(typed: string, balance: Pick<WithdrawalBalance, 'available'>): AmountCheck {
  const text = typed.trim();
  if (text === '') return { allowed: false };
  const amount = SENDABLE_AMOUNT.test(text) ? decimalMicros(text) : null;
  if (amount === null) return { allowed: false, message: AMOUNT_NOT_DECIMAL };
  if (amount === 0n) return { allowed: false };
  const available = decimalMicros(balance.available);
  if (available === null || amount > available) return { allowed: false, message: AMOUNT_EXCEEDS_AVAILABLE };
  return { allowed: true, amount: text };
}
