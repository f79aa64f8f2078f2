import { Card, CardBody, Chip, CircularProgress } from '@heroui/react';
import { Activity, CircleDollarSign, Gauge, TriangleAlert, Wallet, type LucideIcon } from 'lucide-react';
import { toneChipColor, toneHealthScore } from '../../../../frame/format';
import { kpiFamily, kpiIcon, type CockpitKpi, type KpiIcon } from '../cockpitModel';

const ICONS: Record<KpiIcon, LucideIcon> = {
  dollar: CircleDollarSign,
  wallet: Wallet,
  gauge: Gauge,
  warning: TriangleAlert,
  activity: Activity,
};

/** One KPI: its value, how healthy its tone is, and the family it belongs to. */
export function KpiCard({ kpi }: { kpi: CockpitKpi }) {
  const Icon = ICONS[kpiIcon(kpi.label)];
  const family = kpiFamily(kpi.label);
  const color = toneChipColor(kpi.tone);
  return (
    <Card
      data-dashboard-visual="kpi-progress"
      data-dashboard-kpi-family={family}
      data-kpi={kpi.label}
      radius="sm"
      shadow="sm"
      className="border border-divider transition-transform hover:-translate-y-0.5"
    >
      <CardBody className="flex flex-col gap-3 p-4">
        <div className="flex items-start justify-between gap-2">
          <div className="flex min-w-0 items-center gap-2">
            <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-small bg-default-100 text-default-600">
              <Icon size={16} aria-hidden />
            </span>
            <span className="truncate text-small text-default-600" title={kpi.label}>
              {kpi.label}
            </span>
          </div>
          <CircularProgress aria-label={`${kpi.label} health`} size="sm" color={color} value={toneHealthScore(kpi.tone)} />
        </div>
        <div data-kpi-value="" className="truncate font-mono text-2xl font-semibold tabular-nums text-foreground">{kpi.value}</div>
        <div className="flex min-w-0 items-center gap-2">
          <Chip size="sm" variant="flat" color={color}>
            {family}
          </Chip>
          <span className="truncate text-tiny text-default-500">{kpi.delta}</span>
        </div>
      </CardBody>
    </Card>
  );
}
