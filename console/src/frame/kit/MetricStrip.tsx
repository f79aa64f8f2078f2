import { Card, CardBody, Chip } from '@heroui/react';
import { metricToneChip, type Tone } from '../format';

export interface MetricItem {
  label: string;
  value: string;
  /** The tooltip of the value (for instance an amount at full precision); the value itself when not given. */
  title?: string;
  hint?: string;
  tone?: Tone | string;
}

/** A grid of small metric cards. */
export function MetricStrip({ items }: { items: readonly MetricItem[] }) {
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-5">
      {items.map((item) => {
        const chip = metricToneChip(item.tone);
        return (
          <Card key={item.label} shadow="none" className="border border-divider">
            <CardBody className="flex flex-col gap-1 p-3">
              <div className="flex items-center justify-between gap-2">
                <span className="text-tiny text-default-500">{item.label}</span>
                {chip ? (
                  <Chip size="sm" variant="flat" color={chip.color}>
                    {chip.text}
                  </Chip>
                ) : null}
              </div>
              <span className="truncate text-xl font-semibold tabular-nums text-foreground" title={item.title ?? item.value}>
                {item.value}
              </span>
              {item.hint ? <span className="truncate text-tiny text-default-500">{item.hint}</span> : null}
            </CardBody>
          </Card>
        );
      })}
    </div>
  );
}
