/**
 * The manifest entry of the page the frame is showing, for the pieces inside
 * the page that speak about the page itself (its focus strip, the placeholder
 * of a page not built yet). Outside a frame there is none.
 */
import { createContext, useContext } from 'react';
import type { PageManifestEntry } from './pageManifest';

export const CurrentPageContext = createContext<PageManifestEntry | null>(null);

export function useCurrentPage(): PageManifestEntry | null {
  return useContext(CurrentPageContext);
}
