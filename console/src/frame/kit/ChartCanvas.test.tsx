import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

const charts: Array<{ setOption: ReturnType<typeof vi.fn>; resize: ReturnType<typeof vi.fn>; dispose: ReturnType<typeof vi.fn>; el: unknown; opts: unknown }> = [];
vi.mock('echarts/core', () => ({
  use: vi.fn(),
  init: vi.fn((el: unknown, _theme: unknown, opts: unknown) => {
    const chart = { setOption: vi.fn(), resize: vi.fn(), dispose: vi.fn(), el, opts };
    charts.push(chart);
    return chart;
  }),
}));

const { ChartCanvas } = await import('./ChartCanvas');

describe('ChartCanvas', () => {
  it('builds a canvas chart per option object, resizes with the window and disposes', () => {
    const first = { series: [{ type: 'line', data: [1, 2] }] };
    const { container, rerender, unmount } = render(<ChartCanvas option={first} />);
    const host = container.querySelector('[data-chart-canvas]') as HTMLElement;
    expect(host.style.height).toBe('260px');
    expect(charts).toHaveLength(1);
    expect(charts[0]).toMatchObject({ el: host, opts: { renderer: 'canvas' } });
    expect(charts[0].setOption).toHaveBeenCalledWith(first);

    act(() => void window.dispatchEvent(new Event('resize')));
    expect(charts[0].resize).toHaveBeenCalledTimes(1);

    rerender(<ChartCanvas option={first} height={300} />);
    expect(charts).toHaveLength(1);
    const second = { series: [{ type: 'bar', data: [3] }] };
    rerender(<ChartCanvas option={second} height={300} />);
    expect(charts).toHaveLength(2);
    expect(charts[0].dispose).toHaveBeenCalled();

    unmount();
    expect(charts[1].dispose).toHaveBeenCalled();
    act(() => void window.dispatchEvent(new Event('resize')));
    expect(charts[0].resize).toHaveBeenCalledTimes(1);
    expect(charts[1].resize).not.toHaveBeenCalled();
  });
});
