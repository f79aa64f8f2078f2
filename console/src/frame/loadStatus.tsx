/**
 * How the page area tells the frame about its loads: the context bar and the
 * banner show when the page's data last loaded and whether the last load
 * failed. The data panel reports; the frame listens. Outside a frame (unit
 * tests of a single page) reports go nowhere.
 */
import { createContext, useContext } from 'react';

export interface LoadStatusReporter {
  /** The page's data loaded; `at` is epoch milliseconds. */
  loaded(at: number): void;
  /** The page's data failed to load. */
  failed(): void;
}

const IGNORE: LoadStatusReporter = { loaded() {}, failed() {} };

export const LoadStatusContext = createContext<LoadStatusReporter>(IGNORE);

export function useLoadStatusReporter(): LoadStatusReporter {
  return useContext(LoadStatusContext);
}
