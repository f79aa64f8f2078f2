/** Distribution and finance: downline settlement lines, the monthly board, payee balances and withdrawals. */
import { maybeRecord, recordList } from './casing';
import { enc, withLimit, withQuery, type Http, type ListOptions } from './http';
import { reportResponse, type ReportResponse } from './reports';

/** The downline answer is shaped like a report; its rows are keyed by column keys. */
export type DownlineResponse = ReportResponse;

export interface MonthlySettlement {
  period?: string;
  payeeEnterpriseId?: string;
  payeeName?: string;
  payeeRole?: string;
  currency?: string;
  net?: number | string;
  lineCount?: number;
  status?: string;
  issuedDate?: string;
}

/** A payee balance; amounts are exact decimal texts. */
export interface PayeeBalance {
  enterpriseId?: string;
  enterpriseName?: string;
  currency?: string;
  availableAmount?: string;
  pendingAmount?: string;
  withdrawnTotal?: string;
  updatedAt?: string;
}

export interface WithdrawalApproval {
  id?: string;
  status?: string;
  submitterEmployeeId?: string;
  /** The submitter's display name, when the service knows it. */
  submitterName?: string | null;
  approverEmployeeId?: string;
  /** The approver's display name, when the service knows it. */
  approverName?: string | null;
  createdAt?: string;
}

export interface Withdrawal {
  id?: string;
  /** Exact decimal text. */
  amount?: string;
  currency?: string;
  payeeEnterpriseId?: string;
  /** The payee enterprise's name. */
  payeeName?: string | null;
  payeeRole?: string;
  status?: string;
  requestedAt?: string | null;
  approvedAt?: string | null;
  decidedAt?: string | null;
  paidAt?: string | null;
  payChannel?: string | null;
  payRef?: string | null;
  approval?: WithdrawalApproval | null;
}

export interface WithdrawalRequestBody {
  /** Exact decimal text. */
  amount: string;
  currency: string;
  payeeRole: string;
}

export interface WithdrawalApprovalBody {
  submitterEmployeeId: string;
  approverEmployeeId: string;
}

export type WithdrawalDecision = 'approved' | 'rejected' | 'cancelled';

export interface WithdrawalDecisionBody {
  status: WithdrawalDecision;
}

export interface WithdrawalPayBody {
  connectedAccountId: string;
}

export function financeOperations(http: Http) {
  return {
    listDownline: async (date?: string): Promise<DownlineResponse> =>
      reportResponse(await http.get(withQuery('/monetization/downline', [['date', date]]))),
    listMonthlySettlementBoard: async () =>
      recordList<MonthlySettlement>(await http.get('/monetization/settlements/monthly-board')),
    listBalances: async (options?: ListOptions) =>
      recordList<PayeeBalance>(await http.get(withLimit('/monetization/withdrawals/balances', options))),
    listWithdrawals: async (options?: ListOptions) =>
      recordList<Withdrawal>(await http.get(withLimit('/monetization/withdrawals', options))),
    requestWithdrawal: async (body: WithdrawalRequestBody) =>
      maybeRecord<Withdrawal>(await http.post('/monetization/withdrawals', body)),
    createWithdrawalApproval: async (id: string, body: WithdrawalApprovalBody) =>
      maybeRecord<Withdrawal>(await http.post(`/monetization/withdrawals/${enc(id)}/approval`, body)),
    decideWithdrawal: async (id: string, body: WithdrawalDecisionBody) =>
      maybeRecord<Withdrawal>(await http.post(`/monetization/withdrawals/${enc(id)}/decision`, body)),
    payWithdrawal: async (id: string, body: WithdrawalPayBody) =>
      maybeRecord<Withdrawal>(await http.post(`/monetization/withdrawals/${enc(id)}/pay`, body)),
  };
}
