import type { ChangeMarker } from '../../api/monetizationApi';
import { UserText } from './UserText';

export interface ChartMarkerListProps {
  markers: readonly ChangeMarker[];
  /** Opens the entry behind a marker; without it the texts are plain. */
  onOpen?: (marker: ChangeMarker) => void;
  /** The data attribute each item carries with its marker's id, for the page's own lookups. */
  markerAttribute?: string;
}

/** The change markers under a chart, readable without a pointer; links to the entry behind them where allowed. */
export function ChartMarkerList({ markers, onOpen, markerAttribute = 'data-chart-marker' }: ChartMarkerListProps) {
  return (
    <ul aria-label="变更标记" className="flex flex-col gap-1 text-tiny text-default-600">
      {markers.map((marker) => (
        <li key={marker.id} {...{ [markerAttribute]: marker.id }} className="flex flex-wrap items-center gap-2">
          <span className="font-mono">{marker.date}</span>
          {onOpen ? (
            <button type="button" className="text-primary hover:underline" onClick={() => onOpen(marker)}>
              <UserText value={marker.text} />
            </button>
          ) : (
            <UserText value={marker.text} />
          )}
          {marker.actor ? <UserText value={marker.actor} className="text-default-400" /> : null}
        </li>
      ))}
    </ul>
  );
}
