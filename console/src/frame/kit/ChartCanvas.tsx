import { Button, Spinner } from '@heroui/react';
import { useEffect, useRef, useState } from 'react';
import type { EChartsCoreOption } from 'echarts/core';
import type { ChartEngine } from './chartEngine';

export type ChartOption = EChartsCoreOption;

export const CHART_LOADING_TEXT = '图表加载中';
export const CHART_FAILED_TEXT = '图表加载失败';
export const CHART_RETRY_TEXT = '重试';

/** Where the chart library comes from; tests swap in a fetch that fails. */
export const chartEngineSource = {
  load: (): Promise<ChartEngine> => import('./chartEngine').then((module) => module.chartEngine),
};

let engine: Promise<ChartEngine> | null = null;

/**
 * The chart library (./chartEngine), fetched the first time a chart is drawn, so
 * only the pages that draw charts pay for it. A failed fetch is forgotten: the next
 * attempt fetches again.
 */
export function loadChartEngine(): Promise<ChartEngine> {
  engine ??= chartEngineSource.load().catch((error: unknown) => {
    engine = null;
    throw error;
  });
  return engine;
}

/** What a click on the chart hit: a series' data item, or a mark line (`componentType` "markLine"). */
export interface ChartClick {
  componentType?: string;
  seriesIndex?: number;
  dataIndex?: number;
  name?: string;
  data?: unknown;
}

export interface ChartCanvasProps {
  option: ChartOption;
  height?: number;
  /** Called for clicks on series items and marks; the chart shows a pointer over them when set. */
  onClick?: (event: ChartClick) => void;
  /** Names the chart for assistive technology. */
  label?: string;
}

type EngineState = { kind: 'loading' } | { kind: 'ready'; engine: ChartEngine } | { kind: 'failed' };

/** One full-width chart; rebuilt for a new option object, resized with the window. */
export function ChartCanvas({ option, height = 260, onClick, label }: ChartCanvasProps) {
  const host = useRef<HTMLDivElement>(null);
  // Read through a reference: a new handler must not rebuild the chart.
  const clickRef = useRef(onClick);
  clickRef.current = onClick;
  const [state, setState] = useState<EngineState>({ kind: 'loading' });
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let active = true;
    loadChartEngine().then(
      (loaded) => {
        if (active) setState({ kind: 'ready', engine: loaded });
      },
      () => {
        if (active) setState({ kind: 'failed' });
      },
    );
    return () => {
      active = false;
    };
  }, [attempt]);

  const ready = state.kind === 'ready' ? state.engine : null;
  useEffect(() => {
    const element = host.current;
    if (!element || !ready) return undefined;
    const chart = ready.init(element, undefined, { renderer: 'canvas' });
    chart.setOption(option);
    chart.on('click', (event: unknown) => clickRef.current?.(event as ChartClick));
    const onResize = () => chart.resize();
    window.addEventListener('resize', onResize);
    return () => {
      window.removeEventListener('resize', onResize);
      chart.dispose();
    };
  }, [ready, option]);

  // The chart's box keeps its height while the library loads, so nothing below it jumps.
  return (
    <div
      data-chart-canvas=""
      data-chart-state={state.kind}
      role={label ? 'img' : undefined}
      aria-label={label}
      style={{ width: '100%', height, position: 'relative' }}>
      <div ref={host} style={{ width: '100%', height: '100%' }} />
      {state.kind === 'loading' ? (
        <div className="absolute inset-0 flex items-center justify-center">
          <Spinner size="sm" role="status" aria-label={CHART_LOADING_TEXT} />
        </div>
      ) : null}
      {state.kind === 'failed' ? (
        <div role="alert" className="absolute inset-0 flex items-center justify-center gap-2 text-small text-danger">
          <span>{CHART_FAILED_TEXT}</span>
          <Button
            size="sm"
            variant="flat"
            onPress={() => {
              setState({ kind: 'loading' });
              setAttempt((n) => n + 1);
            }}
          >
            {CHART_RETRY_TEXT}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
