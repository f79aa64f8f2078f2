import { Badge, Card, CardBody, Chip } from '@heroui/react';
import type { ReactNode } from 'react';
import type { ChipColor } from '../format';

export interface CommandTile {
  label: string;
  value: string;
}

export interface CommandStripProps {
  /** The icon in the tile at the start; decorative. */
  icon: ReactNode;
  /** The number on the icon's badge (rows, urgent items). */
  count: number;
  countColor: ChipColor;
  title: string;
  /** The primary chip beside the title (a view, a scope). */
  chip: ReactNode;
  /** The line under the title (range, basis, currency). */
  line: ReactNode;
  /** Controls at the right end of the first row. */
  actions?: ReactNode;
  /** Small labelled values below. */
  tiles: readonly CommandTile[];
  /** Tiles per row on wide screens. */
  tileColumns?: 4 | 5;
  /** Data attributes that mark the strip for tests and layout, e.g. { 'data-report-visual': 'report-command-strip' }. */
  marks?: Record<`data-${string}`, string>;
  shadow?: 'none' | 'sm';
}

const TILE_GRID: Record<4 | 5, string> = {
  4: 'grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-4',
  5: 'grid grid-cols-2 gap-2 sm:grid-cols-5',
};

/** The command header of a workspace: badge icon, title with chip and line, controls, and a row of tiles. */
export function CommandStrip({ icon, count, countColor, title, chip, line, actions, tiles, tileColumns = 4, marks, shadow = 'none' }: CommandStripProps) {
  return (
    <Card {...marks} radius="sm" shadow={shadow} className="border border-divider">
      <CardBody className="flex flex-col gap-4 p-4">
        <div className="flex flex-wrap items-center justify-between gap-4">
          <div className="flex min-w-0 items-center gap-3">
            <Badge content={count} color={countColor} size="sm" shape="rectangle">
              <span aria-hidden className="flex h-10 w-10 items-center justify-center rounded-small bg-primary-50 text-primary">
                {icon}
              </span>
            </Badge>
            <div className="min-w-0">
              <div className="flex flex-wrap items-center gap-2">
                <h2 className="text-medium font-semibold text-foreground">{title}</h2>
                <Chip size="sm" color="primary" variant="flat">
                  {chip}
                </Chip>
              </div>
              <p className="text-tiny text-default-500">{line}</p>
            </div>
          </div>
          {actions}
        </div>
        <div className={TILE_GRID[tileColumns]}>
          {tiles.map((tile) => (
            <div key={tile.label} className="min-w-0 rounded-small border border-divider bg-default-50 px-3 py-2">
              <div className="text-tiny text-default-500">{tile.label}</div>
              <div className="truncate text-small font-semibold text-foreground" title={tile.value}>
                {tile.value}
              </div>
            </div>
          ))}
        </div>
      </CardBody>
    </Card>
  );
}
