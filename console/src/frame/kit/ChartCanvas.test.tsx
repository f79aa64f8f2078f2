import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';

type FakeChart = {
  setOption: ReturnType<typeof vi.fn>;
  resize: ReturnType<typeof vi.fn>;
  dispose: ReturnType<typeof vi.fn>;
  handlers: Record<string, (event: unknown) => void>;
  el: unknown;
  opts: unknown;
};
const charts: FakeChart[] = [];
const registered: unknown[] = [];

vi.mock('echarts/core', () => {
  return {
    use: vi.fn((parts: unknown[]) => registered.push(...parts)),
    init: vi.fn((el: unknown, _theme: unknown, opts: unknown) => {
      const handlers: FakeChart['handlers'] = {};
      const on = (name: string, handler: (event: unknown) => void) => void (handlers[name] = handler);
      const chart = { setOption: vi.fn(), resize: vi.fn(), dispose: vi.fn(), on, handlers, el, opts };
      charts.push(chart);
      return chart;
    }),
  };
});
vi.mock('echarts/charts', () => ({ LineChart: 'line', BarChart: 'bar', PieChart: 'pie', FunnelChart: 'funnel' }));
vi.mock('echarts/components', () => ({ GridComponent: 'grid', LegendComponent: 'legend', MarkLineComponent: 'markLine', TooltipComponent: 'tooltip' }));
vi.mock('echarts/renderers', () => ({ CanvasRenderer: 'canvas' }));

const { ChartCanvas, CHART_FAILED_TEXT, CHART_LOADING_TEXT, CHART_RETRY_TEXT, chartEngineSource } = await import('./ChartCanvas');

beforeEach(() => {
  charts.length = 0;
});

describe('ChartCanvas when the chart library fails to load', () => {
  it('says so and fetches again on retry', async () => {
    // First in this file: nothing has fetched the chart library yet.
    const realLoad = chartEngineSource.load;
    const load = vi.spyOn(chartEngineSource, 'load').mockRejectedValueOnce(new Error('network down'));
    render(<ChartCanvas option={{ series: [] }} />);
    expect(await screen.findByRole('alert')).toHaveTextContent(CHART_FAILED_TEXT);
    expect(charts).toHaveLength(0);

    load.mockImplementation(realLoad);
    await userEvent.click(screen.getByRole('button', { name: CHART_RETRY_TEXT }));
    await vi.waitFor(() => expect(charts).toHaveLength(1));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(load).toHaveBeenCalledTimes(2);
  });
});

describe('ChartCanvas', () => {
  it('shows a loading state, then builds a canvas chart per option object, resizes with the window and disposes', async () => {
    const first = { series: [{ type: 'line', data: [1, 2] }] };
    const { container, rerender, unmount } = render(<ChartCanvas option={first} />);
    const box = container.querySelector('[data-chart-canvas]') as HTMLElement;
    // The box holds its height while the library loads.
    expect(box.style.height).toBe('260px');
    expect(screen.getByLabelText(CHART_LOADING_TEXT)).toBeInTheDocument();

    await vi.waitFor(() => expect(charts).toHaveLength(1));
    expect(box.dataset.chartState).toBe('ready');
    expect(screen.queryByLabelText(CHART_LOADING_TEXT)).toBeNull();
    expect(registered).toEqual(['line', 'bar', 'pie', 'funnel', 'grid', 'legend', 'markLine', 'tooltip', 'canvas']);
    expect(box.contains(charts[0].el as Node)).toBe(true);
    expect(charts[0].opts).toEqual({ renderer: 'canvas' });
    expect(charts[0].setOption).toHaveBeenCalledWith(first);

    act(() => void window.dispatchEvent(new Event('resize')));
    expect(charts[0].resize).toHaveBeenCalledTimes(1);

    rerender(<ChartCanvas option={first} height={300} />);
    expect(charts).toHaveLength(1);
    const second = { series: [{ type: 'bar', data: [3] }] };
    rerender(<ChartCanvas option={second} height={300} />);
    expect(charts).toHaveLength(2);
    expect(charts[0].dispose).toHaveBeenCalled();

    // Clicks reach the newest handler without the chart being built again.
    const firstClick = vi.fn();
    const newestClick = vi.fn();
    rerender(<ChartCanvas option={second} height={300} onClick={firstClick} />);
    rerender(<ChartCanvas option={second} height={300} onClick={newestClick} />);
    expect(charts).toHaveLength(2);
    const hit = { componentType: 'series', seriesIndex: 1, dataIndex: 0 };
    act(() => charts[1].handlers.click(hit));
    expect(newestClick).toHaveBeenCalledWith(hit);
    expect(firstClick).not.toHaveBeenCalled();

    unmount();
    expect(charts[1].dispose).toHaveBeenCalled();
    act(() => void window.dispatchEvent(new Event('resize')));
    expect(charts[0].resize).toHaveBeenCalledTimes(1);
    expect(charts[1].resize).not.toHaveBeenCalled();
  });
});
