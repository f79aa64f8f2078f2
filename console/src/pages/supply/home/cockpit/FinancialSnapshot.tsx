import { Card, CardBody, Divider } from '@heroui/react';
import { DollarSign } from 'lucide-react';
import { Fragment } from 'react';
import type { FinancialEntry } from '../cockpitModel';

/** Three money lines: what is available or payable, what is pending, what is done. */
export function FinancialSnapshot({ entries }: { entries: readonly FinancialEntry[] }) {
  return (
    <Card data-dashboard-section="financial" radius="sm" shadow="sm" className="border border-divider">
      <CardBody className="flex flex-col gap-3 p-4">
        <div className="flex items-center gap-2">
          <DollarSign size={18} aria-hidden className="text-primary" />
          <h3 className="text-small font-semibold text-foreground">Financial snapshot</h3>
        </div>
        <div className="flex flex-col">
          {entries.map((entry, index) => (
            <Fragment key={entry.label}>
              {index > 0 ? <Divider /> : null}
              <div className="flex items-center justify-between gap-3 py-2">
                <div className="min-w-0">
                  <div className="text-small text-foreground">{entry.label}</div>
                  <div className="text-tiny text-default-500">{entry.hint}</div>
                </div>
                <span className="font-mono text-medium font-semibold tabular-nums text-foreground">{entry.value}</span>
              </div>
            </Fragment>
          ))}
        </div>
      </CardBody>
    </Card>
  );
}
