/** The settlement statement and which of its lines a caller may see. */

export interface StatementLineItem {
  key: string;
  label: string;
  amount: number;
  currency: string;
  description?: string;
  /** The enterprise the line pays, when known. */
  payeeId?: string;
}

export interface StatementData {
  period: string;
  currency: string;
  totals: { net: number };
  lineItems: StatementLineItem[];
  /** The statement's state as the service keeps it ("pending", "paid", ...); none when it has not said. */
  status?: string;
  /** The state in the reader's words, when it has one. */
  statusLabel?: string;
  statusColor?: 'default' | 'primary' | 'secondary' | 'success' | 'warning' | 'danger';
  /** When the service issued the statement; none when it has not said. */
  issuedAt?: string;
}

/**
 * Which lines to show: those whose key is listed, and those paying the
 * caller's own enterprise. A payee must always see its own lines, whatever
 * role key the service gave them.
 */
export interface LineVisibility {
  keys?: readonly string[];
  ownPayeeId?: string;
}

/** The statement's line items filtered by the visibility (all of them without one), in their order. */
export function visibleLineItems(statement: Pick<StatementData, 'lineItems'>, visible?: LineVisibility | readonly string[]): StatementLineItem[] {
  if (visible === undefined) return statement.lineItems;
  const rule: LineVisibility = Array.isArray(visible) ? { keys: visible as readonly string[] } : (visible as LineVisibility);
  if (rule.keys === undefined && rule.ownPayeeId === undefined) return statement.lineItems;
  return statement.lineItems.filter(
    (item) => (rule.keys?.includes(item.key) ?? false) || (rule.ownPayeeId !== undefined && item.payeeId === rule.ownPayeeId),
  );
}
