/** The revenue share of a downline and which of its parts a view may see. */

export type RevenueShareField = 'gross' | 'platformCommission' | 'tiers' | 'net';

export interface RevenueShareTier {
  id: string;
  label: string;
  amount: number;
  currency: string;
  /** The payee's id: the label when no name is known, else shown under the name. */
  payeeId?: string;
}

export interface RevenueShareData {
  currency: string;
  gross?: number;
  platformCommission?: number;
  tiers: RevenueShareTier[];
  net: number;
}

export interface RevenueShareRow {
  key: string;
  label: string;
  amount: number;
  currency: string;
  /** The closing net row, set apart and in bold. */
  total?: boolean;
  /** The label is an id, never translated. */
  isId?: boolean;
  /** The payee's id, shown under a label that names the payee. */
  payeeId?: string;
}

/** The card's rows in order: gross, platform commission, one per tier, net, each only when visible and present. */
export function revenueShareRows(data: RevenueShareData, visible: readonly RevenueShareField[]): RevenueShareRow[] {
  const rows: RevenueShareRow[] = [];
  if (visible.includes('gross') && data.gross !== undefined) {
    rows.push({ key: 'gross', label: 'Gross', amount: data.gross, currency: data.currency });
  }
  if (visible.includes('platformCommission') && data.platformCommission !== undefined) {
    rows.push({ key: 'platformCommission', label: 'Platform commission', amount: data.platformCommission, currency: data.currency });
  }
  if (visible.includes('tiers')) {
    data.tiers.forEach((tier, index) =>
      rows.push({
        key: `tier-${index}-${tier.id}`,
        label: tier.label,
        amount: tier.amount,
        currency: tier.currency,
        isId: tier.payeeId !== undefined && tier.payeeId === tier.label,
        ...(tier.payeeId !== undefined ? { payeeId: tier.payeeId } : {}),
      }),
    );
  }
  if (visible.includes('net')) rows.push({ key: 'net', label: 'Net', amount: data.net, currency: data.currency, total: true });
  return rows;
}
