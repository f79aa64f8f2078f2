import { Chip } from '@heroui/react';
import { columnLabel } from '../../../frame/format';

/** Column keys as small chips with their labels (repeats kept, as saved). */
export function KeyChips({ keys }: { keys: readonly string[] }) {
  return (
    <div className="flex flex-wrap gap-1">
      {keys.map((key, index) => (
        <Chip key={`${index}:${key}`} size="sm" variant="flat">
          {columnLabel(key)}
        </Chip>
      ))}
    </div>
  );
}
