import { Card, CardBody } from '@heroui/react';
import { TrendingUp } from 'lucide-react';
import { useMemo } from 'react';
import type { ChangeMarker } from '../../../../api/monetizationApi';
import { columnLabel } from '../../../../frame/format';
import { CardHeading } from '../../../../frame/kit/CardHeading';
// The canvas fetches the chart library itself, the first time it draws.
import { ChartCanvas, type ChartClick } from '../../../../frame/kit/ChartCanvas';
import { ChartMarkerList } from '../../../../frame/kit/ChartMarkerList';
import { clickedMarker } from '../../../../frame/kit/chartMarkers';
import { trendChartOption, type CockpitTrend } from '../cockpitModel';

export interface RevenueTrendProps {
  trend: CockpitTrend;
  /** Opens the entry behind a change marker; absent where the audit trail is not the viewer's. */
  onOpenMarker?: (marker: ChangeMarker) => void;
}

/** The revenue per day of the range, with the changes that can have moved it marked on their days. */
export function RevenueTrend({ trend, onOpenMarker }: RevenueTrendProps) {
  const option = useMemo(() => trendChartOption(trend), [trend]);
  const label = columnLabel(trend.metric);
  const onClick = (event: ChartClick) => {
    const marker = clickedMarker(event, trend.markers);
    if (marker && onOpenMarker) onOpenMarker(marker);
  };
  return (
    <Card data-dashboard-section="trend" radius="sm" shadow="sm" className="border border-divider">
      <CardBody className="flex flex-col gap-3 p-4">
        <CardHeading icon={<TrendingUp size={18} />} title={`收益趋势 · ${label}`} />
        <ChartCanvas option={option} height={220} onClick={onOpenMarker ? onClick : undefined} label={`${label}趋势图`} />
        {trend.markers.length > 0 ? <ChartMarkerList markers={trend.markers} onOpen={onOpenMarker} /> : null}
      </CardBody>
    </Card>
  );
}
