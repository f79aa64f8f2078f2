import { Avatar, Card, CardBody, Chip, Table, TableBody, TableCell, TableColumn, TableHeader, TableRow } from '@heroui/react';
import { Sparkles } from 'lucide-react';
import { toneChipColor } from '../../../../frame/format';
import { UserText } from '../../../../frame/kit';
import { mixInitials, type CockpitModel } from '../cockpitModel';

export const MIX_EMPTY_TEXT = 'No monetization rows for this scope.';

/** The rows behind the totals: networks, merchants, placements or campaigns. */
export function MixTable({ mix }: { mix: CockpitModel['mix'] }) {
  return (
    <Card data-dashboard-section="mix" data-dashboard-visual="hero-table" radius="sm" shadow="sm" className="border border-divider">
      <CardBody className="flex flex-col gap-3 p-4">
        <div className="flex items-center gap-2">
          <Sparkles size={18} aria-hidden className="text-primary" />
          <h3 className="text-small font-semibold text-foreground">{mix.title}</h3>
          <Chip size="sm" variant="flat">{`${mix.rows.length} rows`}</Chip>
        </div>
        <Table aria-label={mix.title} removeWrapper>
          <TableHeader>
            {mix.columns.map((column, index) => (
              <TableColumn key={String(index)}>{column}</TableColumn>
            ))}
          </TableHeader>
          <TableBody emptyContent={MIX_EMPTY_TEXT}>
            {mix.rows.map((row, rowIndex) => (
              <TableRow key={`${rowIndex}:${row.id}`}>
                {mix.columns.map((_, index) => {
                  const text = row.cells[index];
                  if (index > 0) {
                    return (
                      <TableCell key={String(index)} className="font-mono tabular-nums">
                        {text ?? '--'}
                      </TableCell>
                    );
                  }
                  return (
                    <TableCell key="0">
                      <div className="flex min-w-0 items-center gap-2">
                        <Avatar size="sm" translate="no" name={mixInitials(text, row.id)} getInitials={(initials) => initials} />
                        {/* a network, merchant, placement or campaign name: data, shown as it stands */}
                        <UserText value={text ?? '--'} className="truncate" />
                        <Chip size="sm" variant="flat" color={toneChipColor(row.tone)}>
                          {row.tone}
                        </Chip>
                      </div>
                    </TableCell>
                  );
                })}
              </TableRow>
            ))}
          </TableBody>
        </Table>
      </CardBody>
    </Card>
  );
}
