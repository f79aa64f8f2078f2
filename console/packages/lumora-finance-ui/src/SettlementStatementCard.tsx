import { Card, CardBody, CardHeader, Chip, Divider } from '@heroui/react';
import { MoneyAmount } from './MoneyAmount';
import { PayeeLabel } from './PayeeLabel';
import { visibleLineItems, type LineVisibility, type StatementData } from './statement';

export interface SettlementStatementCardProps {
  data: StatementData;
  /** Line keys (or a visibility rule) the viewer may see; all lines without one. */
  visibleLineKeys?: LineVisibility | readonly string[];
  className?: string;
}

const pad = (n: number) => String(n).padStart(2, '0');

/**
 * The issue time as the date YYYY-MM-DD in the viewer's own time zone; a bare
 * date is already a calendar date and stays; an unreadable time is shown as sent.
 */
export function localIssueDate(issuedAt: string): string {
  if (/^\d{4}-\d{2}-\d{2}$/.test(issuedAt)) return issuedAt;
  const time = new Date(issuedAt);
  if (Number.isNaN(time.getTime())) return issuedAt;
  return `${time.getFullYear()}-${pad(time.getMonth() + 1)}-${pad(time.getDate())}`;
}

/** One period's statement: heading with the status chip, the visible lines, and the total over every line. */
export function SettlementStatementCard({ data, visibleLineKeys, className }: SettlementStatementCardProps) {
  const lines = visibleLineItems(data, visibleLineKeys);
  return (
    <Card shadow="none" className={`border border-divider ${className ?? ''}`} data-finance-card="settlement-statement">
      <CardHeader className="flex items-start justify-between gap-3">
        <div className="flex flex-col gap-0.5">
          <h3 className="text-small font-bold">
            Settlement <span translate="no">{data.period}</span>
          </h3>
          {data.issuedAt ? (
            <p className="text-tiny text-default-500" translate="no" title={data.issuedAt}>
              {localIssueDate(data.issuedAt)}
            </p>
          ) : null}
        </div>
        {data.status ? (
          <Chip size="sm" variant="flat" color={data.statusColor ?? 'default'} data-statement-status={data.status}>
            {data.statusLabel ?? data.status}
          </Chip>
        ) : null}
      </CardHeader>
      <Divider />
      <CardBody className="flex flex-col gap-2">
        <ul aria-label="Statement lines" className="flex flex-col gap-2">
          {lines.map((item, index) => (
            <li key={`${index}-${item.key}-${item.label}`} className="flex items-start justify-between gap-3 text-small">
              <div className="flex min-w-0 flex-col">
                <PayeeLabel label={item.label} payeeId={item.payeeId} />
                {item.description ? <span className="text-tiny text-default-500">{item.description}</span> : null}
              </div>
              <MoneyAmount amount={item.amount} currency={item.currency} />
            </li>
          ))}
        </ul>
        <Divider />
        <div className="flex items-center justify-between font-semibold">
          <span>Total</span>
          <MoneyAmount amount={data.totals.net} currency={data.currency} className="font-semibold" />
        </div>
      </CardBody>
    </Card>
  );
}
