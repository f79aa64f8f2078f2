/**
 * Views (whose data a signed-in user sees), page choice within a view, and the
 * texts the frame shows per view. Pure data and rules; the pages themselves are
 * declared in the page manifest.
 */
import { CAMPAIGN_SCOPE_PREFIX, PLATFORM_SCOPE_PREFIX, SCOPE } from 'lumora-rbac';
import { formatRelativeTime } from './format/dates';
import type { ChipColor } from './format/labels';
import { formatCount } from './format/numbers';
import type { PageDataFacts } from './loadStatus';

export type View = 'platform' | 'agent' | 'merchant' | 'advertiser';
export type PayeeRole = View;

export const VIEWS: readonly View[] = ['platform', 'agent', 'merchant', 'advertiser'];

/**
 * The role as the routing layer computes it: the view rule without the
 * payee-role test, so feeding the result back into `resolveView` agrees.
 */
export function payeeRoleFromScopes(scopes: readonly string[] | null | undefined): PayeeRole {
  const list = scopes ?? [];
  if (list.some((scope) => scope.startsWith(PLATFORM_SCOPE_PREFIX))) return 'platform';
  if (list.includes(SCOPE.downlineRead)) return 'agent';
  if (list.some((scope) => scope.startsWith(CAMPAIGN_SCOPE_PREFIX))) return 'advertiser';
  return 'merchant';
}

/** The view rule, first match wins. */
export function resolveView(scopes: readonly string[] | null | undefined, payeeRole?: string | null): View {
  const list = scopes ?? [];
  if (list.some((scope) => scope.startsWith(PLATFORM_SCOPE_PREFIX))) return 'platform';
  if (list.includes(SCOPE.downlineRead)) return 'agent';
  if (payeeRole === 'advertiser' || list.some((scope) => scope.startsWith(CAMPAIGN_SCOPE_PREFIX))) return 'advertiser';
  return 'merchant';
}

/** What page choice needs of a page: where it lives and in which views it exists. */
export interface ViewPage {
  path: string;
  views: readonly View[];
}

/** Title shown when a path has no page at all. */
export const FALLBACK_PAGE_TITLE = '投放';

/** The pages that exist in a view, in the order of the given list. */
export function pagesForView<P extends ViewPage>(pages: readonly P[], view: View): P[] {
  return pages.filter((page) => page.views.includes(view));
}

/**
 * The page to mount: the view's page whose path equals the active path, else
 * the view's first page (home). The address is left as it is.
 */
export function choosePage<P extends ViewPage>(pages: readonly P[], view: View, activePath: string): P | undefined {
  const inView = pagesForView(pages, view);
  return inView.find((page) => page.path === activePath) ?? inView[0];
}

export interface ViewPresentation {
  chipLabel: string;
  chipColor: ChipColor;
  scopeDescription: string;
}

export const VIEW_PRESENTATION: Readonly<Record<View, ViewPresentation>> = {
  platform: { chipLabel: '平台视角', chipColor: 'primary', scopeDescription: '平台可查看全部变现数据' },
  agent: { chipLabel: '代理视角', chipColor: 'secondary', scopeDescription: '只看当前代理和下游伙伴' },
  advertiser: { chipLabel: '投放视角', chipColor: 'warning', scopeDescription: '只看投放和预算' },
  merchant: { chipLabel: '商户视角', chipColor: 'success', scopeDescription: '只看本商户收益' },
};

/** The eyebrow label of a page shell: a view's chip label, or the text itself. */
export function viewLabel(eyebrow: string): string {
  return (VIEWS as readonly string[]).includes(eyebrow) ? VIEW_PRESENTATION[eyebrow as View].chipLabel : eyebrow;
}

export type SettlementLine = 'gross' | 'platformCommission' | 'tiers' | 'net';

/** Which settlement lines each view may see. */
export const SETTLEMENT_VISIBILITY: Readonly<Record<View, readonly SettlementLine[]>> = {
  platform: ['gross', 'platformCommission', 'tiers', 'net'],
  agent: ['tiers', 'net'],
  merchant: ['net'],
  advertiser: ['net'],
};

/** The count of items waiting for the view: a number, still loading, or not to be had. */
export type AttentionState = number | 'loading' | 'unavailable';

/** What the frame knows about the current page's loads (reported by its data panel). */
export interface PageLoadStatus {
  /** Epoch milliseconds of the last successful load; null before the first. */
  loadedAt: number | null;
  /** Whether the latest load failed. */
  failed: boolean;
}

export const NOT_LOADED: PageLoadStatus = { loadedAt: null, failed: false };

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** How long ago the page's data last loaded, in the banner's words. */
export function freshnessText(loadedAt: number | null, now: number): string {
  if (loadedAt === null) return '尚未更新';
  const age = Math.max(0, now - loadedAt);
  if (age < MINUTE) return '刚刚更新';
  // the common time rule: relative within a day, the local time beyond
  return `${formatRelativeTime(new Date(now - age), new Date(now))}${age < DAY ? '' : ' '}更新`;
}

export function attentionText(attention: AttentionState): string {
  if (attention === 'loading') return '正在统计待处理事项';
  if (attention === 'unavailable') return '待处理事项暂不可用';
  return `${formatCount(attention)} 项需要处理`;
}

/** The context bar's last word: whether the page's data is there. */
export function loadStateText(status: PageLoadStatus): string {
  if (status.failed) return '数据加载失败';
  return status.loadedAt === null ? '等待数据加载' : '数据已更新';
}

export interface BannerContent {
  warningChip: string;
  /** Said only while something waits to be confirmed; null otherwise. */
  warningText: string | null;
  successChip: string;
  successText: string;
  updated: string;
}

/** The global banner above every page. */
export function bannerFor(view: View, attention: AttentionState, status: PageLoadStatus, now: number): BannerContent {
  const advertiser = view === 'advertiser';
  return {
    warningChip: advertiser ? '预充值余额' : '本期结算',
    warningText: typeof attention === 'number' && attention > 0 ? '本期还有待确认事项' : null,
    successChip: advertiser ? '素材待审核' : '授权连接',
    successText: attentionText(attention),
    updated: freshnessText(status.loadedAt, now),
  };
}

/** The basis of the rows a page shows, in the context bar's words; null when the page shows no report rows. */
export function basisText(view: View, basis: string | undefined): string | null {
  if (basis === undefined) return null;
  if (view === 'advertiser') return '按消耗统计';
  if (basis === 'settled') return '按已结算收益统计';
  if (basis === 'estimated') return '按预估收益统计';
  return null;
}

/**
 * The context bar under the banner. The currency and the basis are said only
 * when the page's data names them, so the bar never claims what its figures
 * are not.
 */
export function contextBarFor(view: View, pageTitle: string, status: PageLoadStatus, facts: PageDataFacts = {}): string[] {
  const currency = facts.currency?.trim();
  const basis = basisText(view, facts.basis);
  return [
    VIEW_PRESENTATION[view].scopeDescription,
    pageTitle,
    ...(currency ? [currency] : []),
    ...(basis ? [basis] : []),
    loadStateText(status),
  ];
}
