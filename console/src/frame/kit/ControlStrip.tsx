import { Button, Chip, Tooltip } from '@heroui/react';
import { Info } from 'lucide-react';
import { PAGE_FOCUS, toneChipColor, type ControlItem, type PageFocusKind } from '../format';

export interface ControlStripProps {
  title: string;
  items: readonly ControlItem[];
}

/** A compact strip of titled status chips, each with its help tooltip. */
export function ControlStrip({ title, items }: ControlStripProps) {
  return (
    <div
      data-page-visual="compact-control-strip"
      className="flex flex-wrap items-center gap-2 rounded-medium bg-default-50 px-3 py-2 text-small"
    >
      <span className="font-semibold text-foreground">{title}</span>
      {items.map((item) => (
        <div key={item.title} className="flex items-center gap-1.5 rounded-small border border-divider px-2 py-1">
          <span className="text-default-600">{item.title}</span>
          <Chip size="sm" variant="flat" color={toneChipColor(item.tone)}>
            {item.status}
          </Chip>
          {item.description ? (
            <Tooltip content={item.description} placement="top">
              <Button
                isIconOnly
                variant="light"
                size="sm"
                className="h-5 w-5 min-w-5 text-default-500"
                aria-label={`${item.title}: ${item.description}`}
                data-control-help={item.title}
              >
                <Info size={12} aria-hidden />
              </Button>
            </Tooltip>
          ) : null}
        </div>
      ))}
    </div>
  );
}

/** The three focus items of a page kind. */
export function PageFocusStrip({ kind }: { kind: PageFocusKind }) {
  const focus = PAGE_FOCUS[kind];
  return <ControlStrip title={focus.title} items={focus.items} />;
}
