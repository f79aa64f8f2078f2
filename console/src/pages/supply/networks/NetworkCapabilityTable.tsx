import { Card, CardBody, Chip, Table, TableBody, TableCell, TableColumn, TableHeader, TableRow } from '@heroui/react';
import { CodeText, EmptyCard, codeProps } from '../../../frame/kit';
import { adFormatLabel, authTypeLabel, granularityLabel } from './labels';
import { capabilityRow, type NetworkRecord } from './networkModel';

/** One row per network: how it authorises, where it serves, what it needs, what it pays in. */
export function NetworkCapabilityTable({ networks }: { networks: readonly NetworkRecord[] }) {
  if (networks.length === 0) return <EmptyCard label="暂无广告源" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardBody className="flex flex-col gap-3 p-4">
        <h4 className="text-small font-semibold text-foreground">广告源接入能力</h4>
        <Table aria-label="广告源库" removeWrapper classNames={{ th: 'text-default-700' }}>
          <TableHeader>
            <TableColumn>广告源</TableColumn>
            <TableColumn>授权方式</TableColumn>
            <TableColumn>可投放位置</TableColumn>
            <TableColumn>所需授权信息</TableColumn>
            <TableColumn>币种</TableColumn>
          </TableHeader>
          <TableBody emptyContent="暂无可接入广告源">
            {networks.map((network) => {
              const row = capabilityRow(network);
              return (
                <TableRow key={network.network}>
                  <TableCell>
                    <div className="flex flex-col">
                      <span className="font-medium text-foreground" {...codeProps}>
                        {network.network}
                      </span>
                      <span className="text-tiny text-default-500">{granularityLabel(network.revenueGranularity)}</span>
                    </div>
                  </TableCell>
                  <TableCell>
                    <Chip size="sm" variant="flat">
                      {authTypeLabel(network.authType)}
                    </Chip>
                  </TableCell>
                  <TableCell>
                    <div className="flex flex-wrap gap-1">
                      {row.placementChips.map((placement) => (
                        <Chip key={placement} size="sm" variant="bordered">
                          {adFormatLabel(placement)}
                        </Chip>
                      ))}
                    </div>
                  </TableCell>
                  <TableCell>
                    <div className="flex flex-col text-small">
                      <span>{row.fieldsText}</span>
                      <span className="text-tiny text-default-500">{row.requiredText}</span>
                    </div>
                  </TableCell>
                  <TableCell>
                    <CodeText value={row.currenciesText} className="text-small" />
                  </TableCell>
                </TableRow>
              );
            })}
          </TableBody>
        </Table>
      </CardBody>
    </Card>
  );
}
