/**
 * The platform's payout settings (submitter, approver, payout account) and
 * the checks before an approval or a payment leaves the page. The texts live
 * only while the page is open and are never stored.
 */

export interface PayoutSettings {
  submitterEmployeeId: string;
  approverEmployeeId: string;
  connectedAccountId: string;
}

export const EMPTY_PAYOUT_SETTINGS: PayoutSettings = { submitterEmployeeId: '', approverEmployeeId: '', connectedAccountId: '' };

export const APPROVER_MISSING = '请先在平台付款设置中填写审批人';
export const PAYOUT_ACCOUNT_MISSING = '请先在平台付款设置中填写付款账户';

export type SettingsCheck<T> = { ok: true; body: T } | { ok: false; message: string };

/** An approval needs an approver; a blank submitter is left to the service (it records the caller). */
export function approvalBody(settings: PayoutSettings): SettingsCheck<{ submitterEmployeeId: string; approverEmployeeId: string }> {
  const approver = settings.approverEmployeeId.trim();
  if (approver === '') return { ok: false, message: APPROVER_MISSING };
  return { ok: true, body: { submitterEmployeeId: settings.submitterEmployeeId.trim(), approverEmployeeId: approver } };
}

/** A payment needs the account it is paid from. */
export function payBody(settings: PayoutSettings): SettingsCheck<{ connectedAccountId: string }> {
  const account = settings.connectedAccountId.trim();
  if (account === '') return { ok: false, message: PAYOUT_ACCOUNT_MISSING };
  return { ok: true, body: { connectedAccountId: account } };
}
