import { Button, Card, CardBody, Chip } from '@heroui/react';
import { columnLabel } from '../../../frame/format';
import { EmptyCard } from '../../../frame/kit/EmptyCard';
import { localizeReportName, type SavedView } from './reportModel';

export interface SavedViewListProps {
  views: readonly SavedView[];
  onApply: (view: SavedView) => void;
  onDelete: (view: SavedView) => void;
}

/** The saved views with their dimensions and metrics, each to apply or delete. */
export function SavedViewList({ views, onApply, onDelete }: SavedViewListProps) {
  if (views.length === 0) return <EmptyCard label="暂无常用视图" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardBody className="flex flex-col gap-3">
        <h4 className="text-small font-semibold">常用视图</h4>
        <ul className="flex flex-col gap-2">
          {views.map((view) => (
            <li key={view.id} data-saved-view={view.id} className="flex flex-wrap items-center justify-between gap-2 rounded-small border border-divider p-3">
              <div className="flex min-w-0 flex-col gap-1">
                <span className="text-small font-medium">{localizeReportName(view.name)}</span>
                <span className="text-tiny text-default-500">
                  {view.groupByList.length > 0 ? view.groupByList.map(columnLabel).join(' / ') : '无维度'}
                </span>
                <div className="flex flex-wrap gap-1">
                  {view.metrics.map((metric, index) => (
                    <Chip key={`${index}:${metric}`} size="sm" variant="flat">
                      {columnLabel(metric)}
                    </Chip>
                  ))}
                </div>
              </div>
              <div className="flex gap-2">
                <Button size="sm" variant="flat" onPress={() => onApply(view)}>
                  使用
                </Button>
                <Button size="sm" variant="flat" color="danger" onPress={() => onDelete(view)}>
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
