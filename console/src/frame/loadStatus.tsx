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

/** What the figures on a page are: their currency and the basis of the rows. Unknown parts stay unsaid. */
export interface PageDataFacts {
  /** The currency the page's figures are in, as its data names it. */
  currency?: string;
  /** The revenue basis of the rows shown, as the report answered it. */
  basis?: string;
}

/**
 * How a page tells the frame what its figures are, so that the context bar
 * claims only what holds for them. The frame notes the basis of every report
 * answer by itself; a page adds what only it knows (its currency).
 */
export type PageFactsReporter = (facts: PageDataFacts) => void;

export const PageFactsContext = createContext<PageFactsReporter>(() => {});

export function usePageFactsReporter(): PageFactsReporter {
  return useContext(PageFactsContext);
}
