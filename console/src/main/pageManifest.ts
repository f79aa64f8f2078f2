/**
 * The console's pages, assembled from the page areas' manifests, and what is
 * derived from them for the router and the frame. Entries load their page
 * code lazily, so importing this costs the sign-in path only the table itself.
 */
import { assemblePages, navigationFor } from '../frame/pageManifest';
import { PAGE_AREAS } from '../pages';

export const CONSOLE_PAGES = assemblePages(Object.values(PAGE_AREAS).flat());

export const CONSOLE_NAVIGATION = navigationFor(CONSOLE_PAGES);
