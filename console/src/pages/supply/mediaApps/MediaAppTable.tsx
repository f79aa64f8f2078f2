import { Chip, Table, TableBody, TableCell, TableColumn, TableHeader, TableRow } from '@heroui/react';
import { CodeText, EmptyCard, UserText } from '../../../frame/kit';
import { formatCount } from '../../../frame/format';
import { systemLabel } from '../networks/labels';
import { inventoryStatusColor, inventoryStatusLabel, type MediaAppRecord } from './mediaAppModel';
import { KeyChip } from './OriginWhitelist';

export function MediaAppTable({ apps }: { apps: readonly MediaAppRecord[] }) {
  if (apps.length === 0) return <EmptyCard label="暂无应用" />;
  return (
    <Table aria-label="应用管理" removeWrapper classNames={{ th: 'text-default-700' }}>
      <TableHeader>
        <TableColumn>应用</TableColumn>
        <TableColumn>类型</TableColumn>
        <TableColumn>接入密钥</TableColumn>
        <TableColumn>广告位</TableColumn>
        <TableColumn>状态</TableColumn>
      </TableHeader>
      <TableBody>
        {apps.map((app) => (
          <TableRow key={app.id}>
            <TableCell>
              <div className="flex flex-col">
                <UserText value={app.name} className="text-foreground" />
                <CodeText value={app.id} className="text-default-500" />
              </div>
            </TableCell>
            <TableCell>
              <Chip size="sm" variant="flat">
                {systemLabel(app.platform)}
              </Chip>
            </TableCell>
            <TableCell>{app.appKey ? <KeyChip value={app.appKey} shown={10} maxWidth={180} /> : '—'}</TableCell>
            <TableCell>{formatCount(app.adSpaceCount)}</TableCell>
            <TableCell>
              <Chip size="sm" variant="flat" color={inventoryStatusColor(app.status)}>
                {inventoryStatusLabel(app.status)}
              </Chip>
            </TableCell>
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}
