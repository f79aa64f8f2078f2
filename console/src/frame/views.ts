/**
 * Views (whose data a signed-in user sees) and the page list per view.
 * Pure data and rules; the frame maps page ids to components.
 */

export type View = 'platform' | 'agent' | 'merchant' | 'advertiser';
export type PayeeRole = View;

export const VIEWS: readonly View[] = ['platform', 'agent', 'merchant', 'advertiser'];

const PLATFORM_PREFIX = 'platform:monetization:';
const CAMPAIGN_PREFIX = 'monetization:campaign:';
const DOWNLINE_READ = 'monetization:downline:read';

/**
 * The role as the routing layer computes it: the view rule without the
 * payee-role test, so feeding the result back into `resolveView` agrees.
 */
export function payeeRoleFromScopes(scopes: readonly string[] | null | undefined): PayeeRole {
  const list = scopes ?? [];
  if (list.some((scope) => scope.startsWith(PLATFORM_PREFIX))) return 'platform';
  if (list.includes(DOWNLINE_READ)) return 'agent';
  if (list.some((scope) => scope.startsWith(CAMPAIGN_PREFIX))) return 'advertiser';
  return 'merchant';
}

/** The view rule, first match wins. */
export function resolveView(scopes: readonly string[] | null | undefined, payeeRole?: string | null): View {
  const list = scopes ?? [];
  if (list.some((scope) => scope.startsWith(PLATFORM_PREFIX))) return 'platform';
  if (list.includes(DOWNLINE_READ)) return 'agent';
  if (payeeRole === 'advertiser' || list.some((scope) => scope.startsWith(CAMPAIGN_PREFIX))) return 'advertiser';
  return 'merchant';
}

export type PageId =
  | 'home'
  | 'report'
  | 'networks'
  | 'accounts'
  | 'mediaApps'
  | 'adSpaces'
  | 'adUnits'
  | 'downline'
  | 'agentRelations'
  | 'commissionRules'
  | 'settlements'
  | 'withdrawal'
  | 'reconcile'
  | 'alerts'
  | 'settings'
  | 'campaigns'
  | 'creatives'
  | 'prepay'
  | 'mediation'
  | 'openApi'
  | 'aiCopilot'
  | 'auditTrail'
  | 'yieldProposals';

export interface PageEntry {
  id: PageId;
  path: string;
  title: string;
  views: readonly View[];
}

const ALL: readonly View[] = ['platform', 'agent', 'merchant', 'advertiser'];

/** Every routed page, in the order page choice scans them. */
export const PAGES: readonly PageEntry[] = [
  { id: 'home', path: '/', title: '首页', views: ALL },
  { id: 'report', path: '/report', title: '报表', views: ['platform', 'agent', 'merchant'] },
  { id: 'networks', path: '/networks', title: '广告源库', views: ['platform'] },
  { id: 'accounts', path: '/accounts', title: '授权账户', views: ['platform', 'merchant'] },
  { id: 'mediaApps', path: '/media-apps', title: '应用管理', views: ['platform', 'merchant'] },
  { id: 'adSpaces', path: '/ad-spaces', title: '广告管理', views: ['platform', 'merchant'] },
  { id: 'adUnits', path: '/ad-units', title: '广告位', views: ['platform', 'merchant'] },
  { id: 'downline', path: '/downline', title: '下游伙伴', views: ['platform', 'agent'] },
  { id: 'agentRelations', path: '/agent-relations', title: '代理关系', views: ['platform', 'agent'] },
  { id: 'commissionRules', path: '/commission-rules', title: '分成规则', views: ['platform', 'agent'] },
  { id: 'settlements', path: '/settlements', title: '结算单', views: ['platform', 'agent', 'merchant'] },
  { id: 'withdrawal', path: '/withdrawal', title: '提现', views: ['platform', 'agent', 'merchant'] },
  { id: 'reconcile', path: '/reconcile', title: '收益对账', views: ['platform', 'merchant'] },
  { id: 'alerts', path: '/alerts', title: '预警', views: ['platform', 'agent', 'merchant'] },
  { id: 'settings', path: '/settings', title: '授权设置', views: ['platform'] },
  { id: 'campaigns', path: '/campaigns', title: '广告活动', views: ['advertiser', 'platform'] },
  { id: 'creatives', path: '/creatives', title: '素材', views: ['advertiser', 'platform'] },
  { id: 'prepay', path: '/prepay', title: '预充值', views: ['advertiser', 'platform'] },
  { id: 'mediation', path: '/mediation', title: '收益排序', views: ['platform'] },
  { id: 'openApi', path: '/open-api', title: '接口与通知', views: ['platform'] },
  { id: 'aiCopilot', path: '/ai-copilot', title: 'AI 助手', views: ['platform'] },
  { id: 'auditTrail', path: '/audit-trail', title: '操作记录', views: ['platform'] },
  { id: 'yieldProposals', path: '/yield-proposals', title: '收益优化建议', views: ['platform'] },
];

/** Every routed page path (the router redirects anything else to "/"). */
export const PAGE_PATHS: readonly string[] = PAGES.map((page) => page.path);

/** Title shown when a path has no page at all. */
export const FALLBACK_PAGE_TITLE = '投放';

export function pagesForView(view: View): PageEntry[] {
  return PAGES.filter((page) => page.views.includes(view));
}

/**
 * The page to mount: the view's page whose path equals the active path, else
 * the view's first page (home). The address is left as it is.
 */
export function choosePage(view: View, activePath: string): PageEntry {
  const pages = pagesForView(view);
  return pages.find((page) => page.path === activePath) ?? pages[0];
}

type ChipColor = 'primary' | 'secondary' | 'success' | 'warning';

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

export interface BannerContent {
  warningChip: string;
  warningText: string;
  successChip: string;
  successText: string;
  updated: string;
}

/** The global banner above every page. */
export function bannerFor(view: View): BannerContent {
  const advertiser = view === 'advertiser';
  return {
    warningChip: advertiser ? '预充值余额' : '本期结算',
    warningText: '本期还有待确认事项',
    successChip: advertiser ? '素材待审核' : '授权连接',
    successText: '2 项需要处理',
    updated: '12 分钟前更新',
  };
}

/** The context bar under the banner. */
export function contextBarFor(view: View, pageTitle: string): string[] {
  return [
    VIEW_PRESENTATION[view].scopeDescription,
    pageTitle,
    'USD',
    view === 'advertiser' ? '按消耗统计' : '按预估收益统计',
    '数据已更新',
  ];
}
