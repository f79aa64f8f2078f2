/**
 * The built pages, each loaded as its own chunk on first use so that the
 * sign-in screens never pay for the cockpit's or the charts' code. Each is
 * wrapped in its own suspense boundary: while a page's code loads, the frame
 * around it stays and only the page area shows a spinner.
 */
import { Spinner } from '@heroui/react';
import { lazy, Suspense, type ComponentType } from 'react';
import type { PageId } from '../frame/views';
import type { PageProps } from './shared/pageProps';

export type { PageProps } from './shared/pageProps';

function PageLoading() {
  return (
    <div data-page-loading="" className="flex min-h-28 items-center justify-center">
      <Spinner size="sm" aria-label="加载中" />
    </div>
  );
}

export function lazyPage(load: () => Promise<{ default: ComponentType<PageProps> }>): ComponentType<PageProps> {
  const Page = lazy(load);
  function LazyPage(props: PageProps) {
    return (
      <Suspense fallback={<PageLoading />}>
        <Page {...props} />
      </Suspense>
    );
  }
  return LazyPage;
}

/** Supply monetization pages by page id. */
export const SUPPLY_PAGES: Partial<Record<PageId, ComponentType<PageProps>>> = {
  home: lazyPage(() => import('./supply/home/HomePage')),
  report: lazyPage(() => import('./supply/reports/ReportPage')),
};
