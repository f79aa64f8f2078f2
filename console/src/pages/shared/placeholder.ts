/**
 * The manifest entry's loader for a page that is not built yet. Building the
 * page replaces it with `() => import('./<id>/<Name>Page')` in its area manifest.
 */
export const placeholderPage = () => import('./PlaceholderPage');
