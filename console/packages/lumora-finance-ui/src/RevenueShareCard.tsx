import { Card, CardBody, CardHeader, Divider } from '@heroui/react';
import { MoneyAmount } from './MoneyAmount';
import { PayeeLabel } from './PayeeLabel';
import { revenueShareRows, type RevenueShareData, type RevenueShareField } from './revenueShare';

export interface RevenueShareCardProps {
  data: RevenueShareData;
  visibleFields: readonly RevenueShareField[];
  className?: string;
}

/** Gross, platform commission, one row per tier and net, each only when the caller's view may see it. */
export function RevenueShareCard({ data, visibleFields, className }: RevenueShareCardProps) {
  const rows = revenueShareRows(data, visibleFields);
  return (
    <Card shadow="none" className={`border border-divider ${className ?? ''}`} data-finance-card="revenue-share">
      <CardHeader className="flex flex-col items-start gap-0.5">
        <h3 className="text-small font-semibold">Revenue share</h3>
        <p className="text-tiny text-default-500">Amounts use the caller-provided projection.</p>
      </CardHeader>
      <Divider />
      <CardBody className="flex flex-col gap-2">
        {rows.map((row) =>
          row.total ? (
            <div key={row.key} className="flex flex-col gap-2">
              <Divider />
              <div className="flex items-center justify-between font-semibold">
                <span>{row.label}</span>
                <MoneyAmount amount={row.amount} currency={row.currency} className="font-semibold" />
              </div>
            </div>
          ) : (
            <div key={row.key} className="flex items-center justify-between gap-3 text-small">
              <PayeeLabel label={row.label} payeeId={row.payeeId} className="text-default-600" />
              <MoneyAmount amount={row.amount} currency={row.currency} />
            </div>
          ),
        )}
      </CardBody>
    </Card>
  );
}
