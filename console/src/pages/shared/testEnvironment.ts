/**
 * Browser pieces that jsdom lacks and the component library uses (tabs and
 * tables measure themselves). Imported by page component tests only.
 */
if (typeof globalThis.ResizeObserver !== 'function') {
  globalThis.ResizeObserver = class {
    observe(): void {}
    unobserve(): void {}
    disconnect(): void {}
  } as unknown as typeof ResizeObserver;
}
export {};
