import { Button, Card, CardBody, Chip } from '@heroui/react';
import { columnLabel, formatDateTime } from '../../../frame/format';
import { EmptyCard } from '../../../frame/kit/EmptyCard';
import type { FieldSet } from './reportModel';

export interface FieldSetListProps {
  sets: readonly FieldSet[];
  onApply: (set: FieldSet) => void;
  onDelete: (set: FieldSet) => void;
}

/** The saved export field sets, each to apply or delete. */
export function FieldSetList({ sets, onApply, onDelete }: FieldSetListProps) {
  if (sets.length === 0) return <EmptyCard label="暂无导出字段" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardBody className="flex flex-col gap-3">
        <h4 className="text-small font-semibold">已保存导出字段</h4>
        <ul className="flex flex-col gap-2">
          {sets.map((set) => (
            <li key={set.id} data-field-set={set.id} className="flex flex-wrap items-center justify-between gap-2 rounded-small border border-divider p-3">
              <div className="flex min-w-0 flex-col gap-1">
                <span className="text-tiny text-default-500">{`更新时间 ${formatDateTime(set.updatedAt)}`}</span>
                <div className="flex flex-wrap gap-1">
                  {set.columns.map((column, index) => (
                    <Chip key={`${index}:${column}`} size="sm" variant="flat">
                      {columnLabel(column)}
                    </Chip>
                  ))}
                </div>
              </div>
              <div className="flex gap-2">
                <Button size="sm" variant="flat" onPress={() => onApply(set)}>
                  使用
                </Button>
                <Button size="sm" variant="flat" color="danger" onPress={() => onDelete(set)}>
                  删除
                </Button>
              </div>
            </li>
          ))}
        </ul>
      </CardBody>
    </Card>
  );
}
