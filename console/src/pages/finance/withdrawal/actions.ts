/**
 * What the withdrawal page can do, bound to its state and the panel's reload.
 *
 * Money moves once: one row action runs at a time (every row action shares
 * one runner key, and the runner refuses a second start synchronously, before
 * React has re-rendered the disabled buttons), pay and reject wait for a
 * confirmation, and an approval or a payment without its approver or payout
 * account opens the payout settings instead of sending.
 */
import type { Dispatch, SetStateAction } from 'react';
import type { WithdrawalRequest } from 'lumora-finance-ui';
import type { MonetizationApi } from '../../../api/monetizationApi';
import type { OperationRunner } from '../../../frame/kit';
import type { View } from '../../../frame/views';
import type { WithdrawalRow } from './model';
import { approvalBody, EMPTY_PAYOUT_SETTINGS, payBody, type PayoutSettings } from './payoutSettings';

export const ACTION_FALLBACK = '提现操作失败';
export const SAVED_TEXT = '已保存';

export type ConfirmKind = 'pay' | 'reject';

export interface WithdrawalPageState {
  status: string | null;
  error: string | null;
  requestOpen: boolean;
  settingsOpen: boolean;
  /** Why the settings dialog was opened for the user, if it was. */
  settingsNotice: string | null;
  settings: PayoutSettings;
  confirm: { kind: ConfirmKind; row: WithdrawalRow } | null;
}

export const INITIAL_PAGE_STATE: WithdrawalPageState = {
  status: null,
  error: null,
  requestOpen: false,
  settingsOpen: false,
  settingsNotice: null,
  settings: EMPTY_PAYOUT_SETTINGS,
  confirm: null,
};

/** Every row action shares this key: while one runs, no other starts. */
export const ROW_ACTION_KEY = 'withdrawal-row-action';

export type WithdrawalWriteApi = Pick<MonetizationApi, 'requestWithdrawal' | 'createWithdrawalApproval' | 'decideWithdrawal' | 'payWithdrawal'>;

export interface WithdrawalActionContext {
  api: WithdrawalWriteApi;
  view: View;
  state: WithdrawalPageState;
  setState: Dispatch<SetStateAction<WithdrawalPageState>>;
  reload: () => void;
  /** The page's runner; it lives as long as the page. */
  runner: OperationRunner;
}

export interface WithdrawalActions {
  openRequest: () => void;
  closeRequest: () => void;
  request: (request: WithdrawalRequest) => Promise<void>;
  openSettings: () => void;
  closeSettings: () => void;
  setSetting: (name: keyof PayoutSettings, value: string) => void;
  createApproval: (row: WithdrawalRow) => void;
  approve: (row: WithdrawalRow) => void;
  cancel: (row: WithdrawalRow) => void;
  askReject: (row: WithdrawalRow) => void;
  askPay: (row: WithdrawalRow) => void;
  confirm: () => void;
  dismissConfirm: () => void;
}

export function createWithdrawalActions({ api, view, state, setState, reload, runner }: WithdrawalActionContext): WithdrawalActions {
  const patch = (change: Partial<WithdrawalPageState>) => setState((current) => ({ ...current, ...change }));
  const needSettings = (message: string) => patch({ settingsOpen: true, settingsNotice: message, confirm: null });
  const output = {
    setStatus: (status: string | null) => patch({ status }),
    setError: (error: string | null) => patch({ error }),
    reload,
  };

  async function run(progress: string, request: () => Promise<unknown>): Promise<void> {
    if (runner.isRunning(ROW_ACTION_KEY)) return;
    await runner.run({ progress, request, success: SAVED_TEXT, fallback: ACTION_FALLBACK, key: ROW_ACTION_KEY }, output);
    // success or failure, a confirmation has been answered
    patch({ confirm: null });
  }

  const decide = (row: WithdrawalRow, status: 'approved' | 'rejected' | 'cancelled') =>
    run('正在更新审批结果', () => api.decideWithdrawal(row.id, { status }));

  return {
    openRequest: () => patch({ requestOpen: true }),
    closeRequest: () => patch({ requestOpen: false }),
    // the note stays on the form: the service takes none
    request: async ({ amount, currency }) => {
      await api.requestWithdrawal({ amount, currency, payeeRole: view });
      patch({ requestOpen: false });
      reload();
    },
    openSettings: () => patch({ settingsOpen: true, settingsNotice: null }),
    closeSettings: () => patch({ settingsOpen: false, settingsNotice: null }),
    setSetting: (name, value) => setState((current) => ({ ...current, settings: { ...current.settings, [name]: value } })),
    createApproval: (row) => {
      const checked = approvalBody(state.settings);
      if (!checked.ok) return needSettings(checked.message);
      void run('正在创建审批', () => api.createWithdrawalApproval(row.id, checked.body));
    },
    approve: (row) => void decide(row, 'approved'),
    cancel: (row) => void decide(row, 'cancelled'),
    askReject: (row) => patch({ confirm: { kind: 'reject', row } }),
    askPay: (row) => {
      const checked = payBody(state.settings);
      if (!checked.ok) return needSettings(checked.message);
      patch({ confirm: { kind: 'pay', row } });
    },
    confirm: () => {
      const pending = state.confirm;
      if (!pending) return;
      if (pending.kind === 'reject') return void decide(pending.row, 'rejected');
      const checked = payBody(state.settings);
      if (!checked.ok) return needSettings(checked.message);
      void run('正在标记付款', () => api.payWithdrawal(pending.row.id, checked.body));
    },
    dismissConfirm: () => {
      if (!runner.isRunning(ROW_ACTION_KEY)) patch({ confirm: null });
    },
  };
}
