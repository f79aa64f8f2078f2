import type { ComponentType } from 'react';
import { Notice, PageFocusStrip, PageShell } from '../frame/kit';
import { PAGES, type PageEntry, type PageId } from '../frame/views';
import type { PageComponents, PageProps } from '../frame/PageFrame';
import type { PageFocusKind } from '../frame/format';
import { SUPPLY_PAGES } from '../pages';

/** The focus strip each page shows at its top. */
const FOCUS_KIND: Partial<Record<PageId, PageFocusKind>> = {
  report: 'report',
  networks: 'networks',
  accounts: 'accounts',
  adSpaces: 'adUnits',
  adUnits: 'adUnits',
  downline: 'downline',
  agentRelations: 'agentRelations',
  commissionRules: 'commissionRules',
  settlements: 'settlements',
  reconcile: 'reconcile',
  alerts: 'alerts',
  creatives: 'creatives',
  prepay: 'prepay',
  mediation: 'mediation',
  openApi: 'openApi',
  aiCopilot: 'aiCopilot',
  auditTrail: 'auditTrail',
  yieldProposals: 'yield',
};

// Stand-in for a page body that is not built yet: the real page kit around a
// plain notice saying so, so the frame, the view and the focus items show.
function placeholderFor(page: PageEntry): ComponentType<PageProps> {
  const kind = FOCUS_KIND[page.id];
  function PlaceholderPage({ view }: PageProps) {
    return (
      <PageShell title={page.title} eyebrow={view}>
        {kind ? <PageFocusStrip kind={kind} /> : null}
        <div data-testid="page-placeholder" data-page-id={page.id} data-path={page.path}>
          <Notice title={`页面建设中：${page.title}`} description={`${page.path} 的页面内容尚未接入，这里暂时只显示页面框架。`} />
        </div>
      </PageShell>
    );
  }
  PlaceholderPage.displayName = `PlaceholderPage(${page.id})`;
  return PlaceholderPage;
}

/** The component of every page id: the built pages, placeholders for the others. */
export const PAGE_COMPONENTS: PageComponents = {
  ...Object.fromEntries(PAGES.map((page) => [page.id, placeholderFor(page)])),
  ...SUPPLY_PAGES,
};
