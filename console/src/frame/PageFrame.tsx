import { Card, CardBody, Chip, Spinner } from '@heroui/react';
import { Suspense, lazy, useMemo, type ComponentType } from 'react';
import { createMonetizationApi, type FetchLike, type MonetizationApi, type TokenGetter } from '../api/monetizationApi';
import { AutoTranslate } from './autotranslate';
import { CurrentPageContext } from './currentPage';
import type { PageManifestEntry, PageProps } from './pageManifest';
import { FALLBACK_PAGE_TITLE, VIEW_PRESENTATION, bannerFor, choosePage, contextBarFor, resolveView } from './views';

export type { MonetizationApi } from '../api/monetizationApi';
export type { PageProps } from './pageManifest';

export interface PageFrameProps {
  scopes: readonly string[];
  payeeRole?: string | null;
  apiBase: string;
  getAccessToken?: TokenGetter;
  activePath: string;
  className?: string;
  api?: MonetizationApi;
  fetch?: FetchLike;
  /** The console's pages (the assembled manifest); page choice picks among them. */
  pages: readonly PageManifestEntry[];
}

function PageLoading() {
  return (
    <div data-page-loading="" className="flex min-h-28 items-center justify-center">
      <Spinner size="sm" aria-label="加载中" />
    </div>
  );
}

// One lazy component per entry, made on first use and kept, so that coming
// back to a page does not suspend again.
const lazyPages = new WeakMap<PageManifestEntry, ComponentType<PageProps>>();

function pageComponent(entry: PageManifestEntry): ComponentType<PageProps> {
  let Page = lazyPages.get(entry);
  if (!Page) {
    Page = lazy(entry.load);
    lazyPages.set(entry, Page);
  }
  return Page;
}

/**
 * The chosen page: its code loads as its own chunk while the frame around it
 * stays and only the page area shows a spinner.
 */
function PageSlot({ entry, ...props }: PageProps & { entry: PageManifestEntry }) {
  const Page = pageComponent(entry);
  return (
    <CurrentPageContext.Provider value={entry}>
      <Suspense fallback={<PageLoading />}>
        <Page {...props} />
      </Suspense>
    </CurrentPageContext.Provider>
  );
}

/**
 * Decides the view, picks the page of the path among the view's pages and
 * renders it under the header, the global banner and the context bar.
 */
export function PageFrame({ scopes, payeeRole, apiBase, getAccessToken, activePath, className, api, fetch, pages }: PageFrameProps) {
  const view = resolveView(scopes, payeeRole);
  const page = choosePage(pages, view, activePath);
  const title = page?.title ?? FALLBACK_PAGE_TITLE;
  const presentation = VIEW_PRESENTATION[view];
  const banner = bannerFor(view);
  const context = contextBarFor(view, title);
  const created = useMemo(
    () => api ?? createMonetizationApi({ apiBase, fetch, getAccessToken }),
    [api, apiBase, fetch, getAccessToken],
  );

  return (
    <AutoTranslate>
      <div data-testid="monetization-page-shell" data-page-id={page?.id} className={`flex flex-col gap-4 ${className ?? ''}`}>
        <div className="flex items-center justify-between gap-3">
          <h1 className="text-xl font-semibold text-foreground">{title}</h1>
          <Chip color={presentation.chipColor} variant="flat" size="sm">
            {presentation.chipLabel}
          </Chip>
        </div>
        <div
          data-testid="alert-banner"
          className="flex flex-wrap items-center gap-2 rounded-medium border border-warning-200 bg-warning-50 px-3 py-2 text-small text-warning-700"
        >
          <Chip color="warning" size="sm" variant="flat">
            {banner.warningChip}
          </Chip>
          <span>{banner.warningText}</span>
          <Chip color="success" size="sm" variant="flat">
            {banner.successChip}
          </Chip>
          <span>{banner.successText}</span>
          <span className="ml-auto font-mono text-tiny">{banner.updated}</span>
        </div>
        <div data-testid="context-bar" className="flex flex-wrap items-center gap-3 text-small text-default-600">
          <Chip color={presentation.chipColor} size="sm" variant="dot">
            {context[0]}
          </Chip>
          {context.slice(1).map((text) => (
            <span key={text}>{text}</span>
          ))}
        </div>
        <Card shadow="none" className="border border-divider">
          <CardBody className="p-5">
            {page ? <PageSlot entry={page} view={view} apiBase={apiBase} api={created} scopes={scopes} /> : FALLBACK_PAGE_TITLE}
          </CardBody>
        </Card>
      </div>
    </AutoTranslate>
  );
}
