/** What the frame hands every page it mounts: `view`, `apiBase`, `api` and `scopes`. */
export type { PageProps } from '../../frame/PageFrame';
