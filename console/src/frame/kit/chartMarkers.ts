/**
 * Change markers (audit events that can move revenue) drawn on a chart over
 * dates: dashed mark lines at their dates, a hover naming what changed, who
 * did it and when, and the marker's id on the line for a click to read back.
 *
 * Pure option-building only, so a page can shape its chart without fetching
 * the chart library itself.
 */
import type { ChangeMarker } from '../../api/monetizationApi';
import type { ChartClick } from './ChartCanvas';

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Text for the chart's tooltip, which is drawn as HTML: markers carry people's names and notes. */
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (ch) => HTML_ESCAPES[ch]);
}

/** The marker a hover names: its text, who did it and when. */
export function markerTooltip(marker: Pick<ChangeMarker, 'text' | 'actor' | 'at' | 'date'>): string {
  const who = marker.actor ? ` · ${marker.actor}` : '';
  return `${marker.text ?? ''}${who} · ${marker.at ?? marker.date}`;
}

/** The markers that sit on one of the plotted dates, in their own order. */
export function markersOnDates(markers: readonly ChangeMarker[], dates: readonly string[]): ChangeMarker[] {
  const plotted = new Set(dates);
  return markers.filter((marker) => plotted.has(marker.date));
}

/**
 * The mark line that draws the markers on a category axis of `dates`, or
 * undefined when none of them falls on a plotted date.
 */
export function markerLine(markers: readonly ChangeMarker[], dates: readonly string[]): Record<string, unknown> | undefined {
  const onAxis = markersOnDates(markers, dates);
  if (onAxis.length === 0) return undefined;
  return {
    symbol: 'none',
    silent: false,
    label: { show: false },
    lineStyle: { type: 'dashed', color: '#f59e0b' },
    tooltip: { trigger: 'item', formatter: (item: { data?: { tip?: string } }) => escapeHtml(item.data?.tip ?? '') },
    data: onAxis.map((marker) => ({ xAxis: marker.date, name: marker.text ?? '', markerId: marker.id, tip: markerTooltip(marker) })),
  };
}

/** `series` with the markers' line on its first series (unchanged when there is no series or no marker on the axis). */
export function withMarkerLine<T extends Record<string, unknown>>(series: T[], markers: readonly ChangeMarker[], dates: readonly string[]): T[] {
  const line = markerLine(markers, dates);
  if (!line || series.length === 0) return series;
  return [{ ...series[0], markLine: line }, ...series.slice(1)];
}

/** The marker a chart click hit, when it hit a marker's line. */
export function clickedMarker(event: ChartClick, markers: readonly ChangeMarker[]): ChangeMarker | undefined {
  if (event.componentType !== 'markLine') return undefined;
  const id = (event.data as { markerId?: unknown } | undefined)?.markerId;
  return typeof id === 'string' ? markers.find((marker) => marker.id === id) : undefined;
}
