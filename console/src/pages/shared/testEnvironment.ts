/**
 * Browser pieces that jsdom lacks and the component library uses (tabs and
 * tables measure themselves). Imported by page component tests only.
 */
import { chartEngineSource } from '../../frame/kit/ChartCanvas';
import type { ChartEngine } from '../../frame/kit/chartEngine';

if (typeof globalThis.ResizeObserver !== 'function') {
  globalThis.ResizeObserver = class {
    observe(): void {}
    unobserve(): void {}
    disconnect(): void {}
  } as unknown as typeof ResizeObserver;
}

/**
 * jsdom has no canvas, and the real chart library throws from its own timers
 * when it tries to paint, at whatever moment its lazy import settles. Pages get
 * a chart that draws nothing instead; the chart component's own tests cover the
 * library's use, and the browser tests the real drawing.
 */
function drawNothing(): ChartEngine {
  const chart = { setOption: () => undefined, on: () => undefined, resize: () => undefined, dispose: () => undefined };
  return { init: () => chart } as unknown as ChartEngine;
}
try {
  chartEngineSource.load = async () => drawNothing();
} catch {
  // A test that mocks the chart component whole has no library to replace.
}
