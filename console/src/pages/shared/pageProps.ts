import type { MonetizationApi } from '../../api';
import type { View } from '../../frame';

/** What the frame hands every page it mounts. */
export interface PageProps {
  view: View;
  apiBase: string;
  api: MonetizationApi;
  scopes: readonly string[];
}
