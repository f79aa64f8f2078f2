/**
 * Stand-in for a page body that is not built yet: the real page kit around a
 * plain notice saying so, so that the frame, the view and the page's focus
 * items show. It names whatever page the frame is showing.
 */
import { useCurrentPage } from '../../frame/currentPage';
import { Notice, PageFocusStrip, PageShell } from '../../frame/kit';
import type { PageProps } from './pageProps';

export default function PlaceholderPage({ view }: PageProps) {
  const page = useCurrentPage();
  const title = page?.title ?? '';
  const path = page?.path ?? '';
  return (
    <PageShell title={title} eyebrow={view}>
      <PageFocusStrip />
      <div data-testid="page-placeholder" data-page-id={page?.id} data-path={path}>
        <Notice title={`页面建设中：${title}`} description={`${path} 的页面内容尚未接入，这里暂时只显示页面框架。`} />
      </div>
    </PageShell>
  );
}
