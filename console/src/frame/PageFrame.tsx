import { Card, CardBody, Chip, Spinner } from '@heroui/react';
import { Suspense, lazy, useEffect, useMemo, useState, type ComponentType } from 'react';
import { createMonetizationApi, type FetchLike, type MonetizationApi, type TokenGetter } from '../api/monetizationApi';
import { AutoTranslate } from './autotranslate';
import { FLAT_CHIP_TEXT } from './format/labels';
import { CurrentPageContext } from './currentPage';
import { LoadStatusContext, PageFactsContext, type LoadStatusReporter, type PageDataFacts, type PageFactsReporter } from './loadStatus';
import { PageErrorBoundary } from './PageErrorBoundary';
import type { PageManifestEntry, PageProps } from './pageManifest';
import { useNotificationArrivals } from './shell/notificationArrivals';
import {
  FALLBACK_PAGE_TITLE,
  NOT_LOADED,
  VIEW_PRESENTATION,
  bannerFor,
  choosePage,
  contextBarFor,
  resolveView,
  type AttentionState,
  type PageLoadStatus,
  type View,
} from './views';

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
  /** Counts the items waiting for the view, for the banner; without it the banner says the count is not to be had. */
  loadAttentionCount?: (api: MonetizationApi, view: View) => Promise<number>;
}

function PageLoading() {
  return (
    <div data-page-loading="" className="flex min-h-28 items-center justify-center">
      <Spinner size="sm" role="status" aria-label="加载中" />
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
 * stays and only the page area shows a spinner. A page that fails shows its
 * error card in its place; its lazy component is dropped then, so "重试" (or
 * coming back later) loads its code again and mounts it afresh.
 */
function PageSlot({ entry, ...props }: PageProps & { entry: PageManifestEntry }) {
  const [attempt, setAttempt] = useState(0);
  const Page = pageComponent(entry);
  return (
    <CurrentPageContext.Provider value={entry}>
      <PageErrorBoundary key={attempt} onError={() => lazyPages.delete(entry)} onRetry={() => setAttempt((count) => count + 1)}>
        <Suspense fallback={<PageLoading />}>
          {/* eslint-disable-next-line react-hooks/static-components -- one lazy component per manifest entry, cached, not one per render; a failed one is dropped so that a retry loads its code again */}
          <Page {...props} />
        </Suspense>
      </PageErrorBoundary>
    </CurrentPageContext.Provider>
  );
}

/**
 * The number of items waiting for the view: loaded once for the view and
 * again whenever a notification arrives (the last count stays while it reloads).
 */
function useAttentionCount(load: PageFrameProps['loadAttentionCount'], api: MonetizationApi, view: View): AttentionState {
  const [attention, setAttention] = useState<AttentionState>(load ? 'loading' : 'unavailable');
  const [arrivals, setArrivals] = useState(0);
  useNotificationArrivals(() => setArrivals((count) => count + 1));
  useEffect(() => {
    if (!load) {
      setAttention('unavailable');
      return undefined;
    }
    let current = true;
    load(api, view).then(
      (count) => current && setAttention(count),
      () => current && setAttention('unavailable'),
    );
    return () => {
      current = false;
    };
  }, [load, api, view, arrivals]);
  return attention;
}

/** Reloads the value of `Date.now()` every half minute, so that "N 分钟前更新" moves on. */
function useNow(ticking: boolean): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!ticking) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 30_000);
    return () => clearInterval(timer);
  }, [ticking]);
  return now;
}

/**
 * What the page reports about its loads. It belongs to one page: another page
 * starts with nothing loaded.
 */
function usePageLoadStatus(pageId: string | undefined): [PageLoadStatus, LoadStatusReporter] {
  const [reported, setReported] = useState<PageLoadStatus & { pageId?: string }>(NOT_LOADED);
  const reporter = useMemo<LoadStatusReporter>(
    () => ({
      loaded: (at) => setReported({ pageId, loadedAt: at, failed: false }),
      failed: () => setReported((last) => ({ pageId, loadedAt: last.pageId === pageId ? last.loadedAt : null, failed: true })),
    }),
    [pageId],
  );
  return [reported.pageId === pageId ? reported : NOT_LOADED, reporter];
}

/**
 * What the page has said about its figures (currency, basis). Like the load
 * status it belongs to one page: another page starts with nothing said.
 */
function usePageFacts(pageId: string | undefined): [PageDataFacts, PageFactsReporter] {
  const [said, setSaid] = useState<{ pageId?: string; facts: PageDataFacts }>({ facts: {} });
  const report = useMemo<PageFactsReporter>(
    () => (facts) =>
      setSaid((last) => {
        const base = last.pageId === pageId ? last.facts : {};
        const next = { ...base, ...facts };
        return next.currency === base.currency && next.basis === base.basis && last.pageId === pageId ? last : { pageId, facts: next };
      }),
    [pageId],
  );
  return [said.pageId === pageId ? said.facts : {}, report];
}

/**
 * The client the page gets: the frame's own, except that every report answer
 * also tells the frame the basis of the rows it holds. The banner's count uses
 * the plain client, so its reports say nothing about the page.
 */
// A new page gets a new client (its reporter is the page's own); the page is
// mounted afresh then anyway.
function usePageApi(api: MonetizationApi, report: PageFactsReporter): MonetizationApi {
  return useMemo(
    () => ({
      ...api,
      queryReport: async (...args: Parameters<MonetizationApi['queryReport']>) => {
        const answer = await api.queryReport(...args);
        const basis = answer.query?.revenueBasis;
        if (typeof basis === 'string' && basis !== '') report({ basis });
        return answer;
      },
    }),
    [api, report],
  );
}

/**
 * Decides the view, picks the page of the path among the view's pages and
 * renders it under the header, the global banner and the context bar.
 */
export function PageFrame({
  scopes,
  payeeRole,
  apiBase,
  getAccessToken,
  activePath,
  className,
  api,
  fetch,
  pages,
  loadAttentionCount,
}: PageFrameProps) {
  const view = resolveView(scopes, payeeRole);
  const page = choosePage(pages, view, activePath);
  const title = page?.title ?? FALLBACK_PAGE_TITLE;
  const presentation = VIEW_PRESENTATION[view];
  const created = useMemo(
    () => api ?? createMonetizationApi({ apiBase, fetch, getAccessToken }),
    [api, apiBase, fetch, getAccessToken],
  );
  const attention = useAttentionCount(loadAttentionCount, created, view);
  const [status, reporter] = usePageLoadStatus(page?.id);
  const [facts, reportFacts] = usePageFacts(page?.id);
  const pageApi = usePageApi(created, reportFacts);
  const now = useNow(status.loadedAt !== null);
  const banner = bannerFor(view, attention, status, Math.max(now, status.loadedAt ?? 0));
  const context = contextBarFor(view, title, status, facts);

  return (
    <AutoTranslate>
      <div data-testid="monetization-page-shell" data-page-id={page?.id} className={`flex flex-col gap-4 ${className ?? ''}`}>
        <div className="flex items-center justify-between gap-3">
          <h1 className="text-xl font-semibold text-foreground">{title}</h1>
          <Chip color={presentation.chipColor} variant="flat" size="sm" classNames={{ content: FLAT_CHIP_TEXT[presentation.chipColor] }}>
            {presentation.chipLabel}
          </Chip>
        </div>
        <div
          data-testid="alert-banner"
          className="flex flex-wrap items-center gap-2 rounded-medium border border-warning-200 bg-warning-50 px-3 py-2 text-small text-warning-700"
        >
          <Chip color="warning" size="sm" variant="flat" classNames={{ content: FLAT_CHIP_TEXT.warning }}>
            {banner.warningChip}
          </Chip>
          {banner.warningText !== null && <span>{banner.warningText}</span>}
          <Chip color="success" size="sm" variant="flat" classNames={{ content: FLAT_CHIP_TEXT.success }}>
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
            <LoadStatusContext.Provider value={reporter}>
              <PageFactsContext.Provider value={reportFacts}>
                {page ? <PageSlot key={page.id} entry={page} view={view} apiBase={apiBase} api={pageApi} scopes={scopes} /> : FALLBACK_PAGE_TITLE}
              </PageFactsContext.Provider>
            </LoadStatusContext.Provider>
          </CardBody>
        </Card>
      </div>
    </AutoTranslate>
  );
}
