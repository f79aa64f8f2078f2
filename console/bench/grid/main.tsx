import { StrictMode, useEffect, useLayoutEffect, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { columnLabel, formatReportCell, isMetricKey, reportColumns, reportTableMinWidth, type ReportResult } from '../../src/frame/format';
import { ReportTable } from '../../src/frame/kit/ReportTable';
import './grid.css';

// One page, two grids over the same generated result: `?grid=kit` mounts the console's
// report grid, `?grid=plain` a bare <table> with every row in the DOM. The page records
// how long the mount took until painted and offers a scripted scroll that counts the
// long tasks it causes; bench/grid.mjs drives it and prints the figures.

const DIMENSIONS = ['date', 'network', 'app', 'ad_unit', 'country', 'platform'];
// With a comparison each metric brings "_prev" and "_delta_rate": 6 + 8 × 3 = 30 columns.
const METRICS = ['fee_received', 'revenue', 'ecpm', 'request', 'fill', 'show', 'click', 'fill_rate'];
const NETWORKS = ['Admob', 'Pangle', 'Mintegral', 'Unity', 'Vungle', 'Meta', 'AppLovin', 'IronSource'];
const COUNTRIES = ['CN', 'US', 'JP', 'KR', 'DE', 'BR', 'IN', 'ID', 'VN', 'TH'];

/** A small seeded generator, so every run measures the same cells. */
function seeded(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function makeResult(rowCount: number): ReportResult {
  const random = seeded(20260601);
  const rows: ReportResult['rows'] = [];
  for (let i = 0; i < rowCount; i += 1) {
    const day = 1 + (i % 28);
    const row: ReportResult['rows'][number] = {
      date: `2026-06-${String(day).padStart(2, '0')}`,
      network: NETWORKS[i % NETWORKS.length],
      app: `app-${(i * 7) % 97}`,
      ad_unit: `unit-${i % 1013}`,
      country: COUNTRIES[(i * 3) % COUNTRIES.length],
      platform: i % 2 === 0 ? 'android' : 'ios',
    };
    for (const metric of METRICS) {
      const count = /request|fill$|show|click/.test(metric);
      const rate = metric.endsWith('_rate');
      const value = rate ? random() : count ? Math.floor(random() * 1e6) : Math.round(random() * 1e7) / 100;
      const prev = rate ? random() : count ? Math.floor(random() * 1e6) : Math.round(random() * 1e7) / 100;
      row[metric] = value;
      row[`${metric}_prev`] = i % 50 === 0 ? null : prev;
      row[`${metric}_delta_rate`] = i % 50 === 0 || prev === 0 ? null : (value - prev) / prev;
    }
    rows.push(row);
  }
  return {
    enterpriseId: 'bench',
    projection: { view: 'report', columns: [] },
    rows,
    query: {
      groupByList: DIMENSIONS,
      metrics: METRICS,
      dateRange: { from: '2026-06-01', to: '2026-06-28' },
      dateCompare: 'previous_period',
    },
  };
}

/** The baseline: the same cells and styles, no sorting model, no virtualization. */
function PlainTable({ result }: { result: ReportResult }) {
  const columns = reportColumns(result);
  return (
    <div data-report-visual="report-wide-grid" className="overflow-auto rounded-medium border border-divider" style={{ maxHeight: 560 }}>
      <table className="table-fixed border-collapse text-small" style={{ minWidth: reportTableMinWidth(columns.length) }}>
        <thead className="sticky top-0 z-10 bg-default-50">
          <tr>
            {columns.map((key) => (
              <th key={key} scope="col" className="truncate px-3 py-2 text-tiny font-semibold">
                {key}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {result.rows.map((row, index) => (
            <tr key={index} className="border-t border-divider" style={{ height: 33 }}>
              {columns.map((key) => {
                const text = formatReportCell(row[key], key);
                return (
                  <td key={key} title={text} className={`truncate whitespace-nowrap px-3 py-1.5 ${isMetricKey(key) ? 'text-right font-mono tabular-nums' : 'text-left'}`}>
                    {text}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

interface ScrollFigures {
  /** Long tasks (over 50 ms, as the browser reports them) while scrolling. */
  longTasks: number;
  longestTask: number;
  /** Sum of each long task's time beyond 50 ms. */
  blocking: number;
  frames: number;
  longestFrame: number;
  ms: number;
  /** Share of the grid's height scrolled before the time limit (1 = all of it). */
  covered: number;
}

interface GridBench {
  kind: string;
  rows: number;
  columns: number;
  firstRender?: number;
  /** Mount to React's commit of the grid (its layout effects included). */
  committed?: number;
  /** Mount to the start of the frame that paints it. */
  frameStart?: number;
  scroll: (stepPx: number, limitMs: number) => Promise<ScrollFigures>;
}

declare global {
  interface Window {
    gridBench?: GridBench;
  }
}

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

/**
 * Scrolls the grid from top to bottom, `stepPx` per frame, watching for long tasks;
 * stops early after `limitMs` (a grid with every row in the DOM can take minutes).
 */
async function scrollThrough(stepPx: number, limitMs: number): Promise<ScrollFigures> {
  const scroller = document.querySelector<HTMLElement>('[data-report-visual="report-wide-grid"]');
  if (!scroller) throw new Error('no grid on the page');
  if (!PerformanceObserver.supportedEntryTypes.includes('longtask')) throw new Error('this browser reports no long tasks');
  const tasks: number[] = [];
  const observer = new PerformanceObserver((list) => list.getEntries().forEach((entry) => tasks.push(entry.duration)));
  observer.observe({ type: 'longtask' });
  scroller.scrollTop = 0;
  await frame();
  const start = performance.now();
  let last = start;
  let frames = 0;
  let longestFrame = 0;
  const bottom = () => scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
  while (!bottom() && last - start < limitMs) {
    scroller.scrollTop += stepPx;
    const now = await frame();
    longestFrame = Math.max(longestFrame, now - last);
    last = now;
    frames += 1;
  }
  const ms = performance.now() - start;
  const covered = bottom() ? 1 : (scroller.scrollTop + scroller.clientHeight) / scroller.scrollHeight;
  // Long-task entries are queued after the task ends; give the last ones time to arrive.
  await frame();
  await new Promise((resolve) => setTimeout(resolve, 200));
  observer.takeRecords().forEach((entry) => tasks.push(entry.duration));
  observer.disconnect();
  return {
    longTasks: tasks.length,
    longestTask: tasks.length ? Math.max(...tasks) : 0,
    blocking: tasks.reduce((sum, d) => sum + Math.max(0, d - 50), 0),
    frames,
    longestFrame,
    ms,
    covered,
  };
}

/**
 * Records the time from mount until the frame holding the committed grid has been painted,
 * and on the way when React had committed it and when that frame began (where the time went).
 */
function Painted({ start, children }: { start: number; children: ReactNode }) {
  useLayoutEffect(() => {
    if (window.gridBench) window.gridBench.committed ??= performance.now() - start;
  }, [start]);
  useEffect(() => {
    // The animation frame runs before the paint of the frame carrying the commit; a task
    // queued from it runs after that paint.
    requestAnimationFrame(() => {
      if (window.gridBench) window.gridBench.frameStart ??= performance.now() - start;
      setTimeout(() => {
        if (window.gridBench && window.gridBench.firstRender === undefined) window.gridBench.firstRender = performance.now() - start;
      }, 0);
    });
  }, [start]);
  return children;
}

const params = new URLSearchParams(location.search);
const kind = params.get('grid') === 'plain' ? 'plain' : 'kit';
const rowCount = Math.max(1, Number(params.get('rows')) || 10000);
const result = makeResult(rowCount);
window.gridBench = { kind, rows: rowCount, columns: reportColumns(result).length, scroll: scrollThrough };

const container = document.getElementById('root');
if (!container) throw new Error('the bench page needs an element with id "root"');
/**
 * Brings the page to where a running console is when a report grid mounts: loaded, with
 * its Chinese labels and numbers already drawn in these fonts and the display locale.
 * Without it the clock would also time the page finishing its load, the first lookup of
 * the system's CJK and monospace fonts and the first load of the locale's number data,
 * each paid once per page and none of them the grid's. Done with a two-row plain table
 * (never the grid under test) and a line of the column labels, then removed.
 */
async function warmUp(): Promise<void> {
  if (document.readyState !== 'complete') await new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));
  await document.fonts.ready;
  const probe = document.createElement('div');
  document.body.appendChild(probe);
  const root = createRoot(probe);
  flushSync(() =>
    root.render(
      <>
        <p className="text-small">{reportColumns(result).map(columnLabel).join(' ')} 行 · 列 数值保留 2 位</p>
        <PlainTable result={{ ...result, rows: result.rows.slice(0, 2) }} />
      </>,
    ),
  );
  await frame();
  await frame();
  root.unmount();
  probe.remove();
  await frame();
}

await warmUp();
// `?hold` waits for window.gridBenchGo() before mounting, so a profiler can be started just before.
if (params.has('hold')) await new Promise((resolve) => ((window as unknown as { gridBenchGo: () => void }).gridBenchGo = () => resolve(undefined)));
// A mark for traces of the page: the clock starts here.
const start = performance.mark('grid-mount').startTime;
createRoot(container).render(
  <StrictMode>
    <Painted start={start}>{kind === 'plain' ? <PlainTable result={result} /> : <ReportTable result={result} />}</Painted>
  </StrictMode>,
);
