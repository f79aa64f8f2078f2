import { Button, Chip } from '@heroui/react';
import { columnLabel } from '../../../frame/format';
import { splitKeys } from './reportModel';

export interface KeyTogglesProps {
  /** Marks the picker for tests and the layout. */
  mark: string;
  title: string;
  /** Follows the count on the chip, e.g. " 个字段". */
  countSuffix: string;
  text: string;
  candidates: readonly string[];
  onToggle: (key: string) => void;
}

/** One toggle button per candidate key; the pressed ones are in the list text. */
export function KeyToggles({ mark, title, countSuffix, text, candidates, onToggle }: KeyTogglesProps) {
  const selected = splitKeys(text);
  return (
    <div data-report-visual={mark} className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <span className="text-small font-semibold">{title}</span>
        <Chip size="sm" variant="flat">{`${selected.length}${countSuffix}`}</Chip>
      </div>
      <div className="flex flex-wrap gap-2">
        {candidates.map((key) => {
          const on = selected.includes(key);
          return (
            <Button
              key={key}
              size="sm"
              color={on ? 'primary' : 'default'}
              variant={on ? 'solid' : 'bordered'}
              aria-pressed={on}
              title={key}
              onPress={() => onToggle(key)}
            >
              {columnLabel(key)}
            </Button>
          );
        })}
      </div>
    </div>
  );
}
