import { Button, Card, CardBody } from '@heroui/react';
import type { ReactNode } from 'react';

export const SAVED_ITEM_HINT = '保存后下次可直接使用';

export interface SavedItemListProps<T> {
  /** Heading of the list card. */
  title: string;
  items: readonly T[];
  itemKey: (item: T) => string;
  /** The item's own lines (name, chips, times); the buttons are added beside them. */
  renderItem: (item: T) => ReactNode;
  onApply: (item: T) => void;
  onDelete: (item: T) => void;
  /** Marks each entry for tests and layout: `data-<itemMark>` holds the item's key. */
  itemMark?: string;
  /** The "nothing saved yet" warning: its title, and the button that saves the current setup. */
  emptyTitle: string;
  saveLabel: string;
  onSave: () => void;
  emptyHint?: string;
}

/** Saved items (views, field sets, ...), each to apply or delete; a warning with a save button while there are none. */
export function SavedItemList<T>({
  title,
  items,
  itemKey,
  renderItem,
  onApply,
  onDelete,
  itemMark,
  emptyTitle,
  saveLabel,
  onSave,
  emptyHint = SAVED_ITEM_HINT,
}: SavedItemListProps<T>) {
  if (items.length === 0) {
    return (
      <div
        data-saved-empty=""
        className="flex flex-wrap items-center justify-between gap-2 rounded-medium border border-warning-200 bg-warning-50 p-3 text-warning-700"
      >
        <div className="flex flex-col">
          <span className="text-small font-semibold">{emptyTitle}</span>
          <span className="text-tiny">{emptyHint}</span>
        </div>
        <Button size="sm" color="warning" variant="flat" onPress={onSave}>
          {saveLabel}
        </Button>
      </div>
    );
  }
  return (
    <Card shadow="none" className="border border-divider">
      <CardBody className="flex flex-col gap-3">
        <h4 className="text-small font-semibold">{title}</h4>
        <ul className="flex flex-col gap-2">
          {items.map((item) => {
            const key = itemKey(item);
            const mark = itemMark ? { [`data-${itemMark}`]: key } : {};
            return (
              <li key={key} {...mark} className="flex flex-wrap items-center justify-between gap-2 rounded-small border border-divider p-3">
                <div className="flex min-w-0 flex-col gap-1">{renderItem(item)}</div>
                <div className="flex gap-2">
                  <Button size="sm" variant="flat" onPress={() => onApply(item)}>
                    使用
                  </Button>
                  <Button size="sm" variant="flat" color="danger" onPress={() => onDelete(item)}>
                    删除
                  </Button>
                </div>
              </li>
            );
          })}
        </ul>
      </CardBody>
    </Card>
  );
}
