import { Button, Chip, Tooltip } from '@heroui/react';
import { Info } from 'lucide-react';
import { useCurrentPage } from '../currentPage';
import { toneChipColor, type ControlItem, type PageFocus } from '../format';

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

/**
 * A page's focus items: the ones given, else those of the page the frame is
 * showing (its manifest entry's `focus`); nothing when there are none.
 */
export function PageFocusStrip({ focus }: { focus?: PageFocus }) {
  const current = useCurrentPage();
  const shown = focus ?? current?.focus;
  return shown ? <ControlStrip title={shown.title} items={shown.items} /> : null;
}
