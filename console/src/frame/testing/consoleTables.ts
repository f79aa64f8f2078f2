/**
 * The console's navigation and page list written out literally, as the product
 * defines them. Tests compare what the page manifest derives with these, and the
 * frame's own tests use them as a realistic navigation.
 */
import type { NavGroup } from '../navigation';
import type { View } from '../views';

const REVENUE_READ = 'monetization:revenue:read';
const PLATFORM_READ = 'platform:monetization:read';
const PLATFORM_MANAGE = 'platform:monetization:manage';
const PLATFORM_APPROVE = 'platform:monetization:approve';

export const EXPECTED_NAVIGATION: readonly NavGroup[] = [
  {
    id: 'overview',
    labelKey: 'groups.overview',
    icon: 'panels-top-left',
    requiredScopes: [REVENUE_READ, PLATFORM_READ],
    children: [
      { path: '/', labelKey: 'items.dashboard', icon: 'chart-column' },
      { path: '/report', labelKey: 'items.report', icon: 'file-chart-column', requiredScopes: [REVENUE_READ, PLATFORM_READ] },
    ],
  },
  {
    id: 'supply',
    labelKey: 'groups.supply',
    icon: 'network',
    requiredScopes: ['monetization:network:read', 'monetization:account:manage', 'monetization:ad-unit:read', 'monetization:placement:read', PLATFORM_MANAGE],
    children: [
      { path: '/networks', labelKey: 'items.networks', icon: 'database', requiredScopes: [PLATFORM_MANAGE] },
      { path: '/accounts', labelKey: 'items.accounts', icon: 'credit-card', requiredScopes: ['monetization:account:manage', PLATFORM_MANAGE] },
      { path: '/media-apps', labelKey: 'items.mediaApps', icon: 'app-window', requiredScopes: ['monetization:ad-unit:read', PLATFORM_MANAGE] },
      { path: '/ad-spaces', labelKey: 'items.adSpaces', icon: 'rows-3', requiredScopes: ['monetization:ad-unit:read', PLATFORM_MANAGE] },
      { path: '/ad-units', labelKey: 'items.adUnits', icon: 'network', requiredScopes: ['monetization:ad-unit:read', PLATFORM_MANAGE] },
      { path: '/settings', labelKey: 'items.settings', icon: 'settings', requiredScopes: [PLATFORM_MANAGE] },
      { path: '/mediation', labelKey: 'items.mediation', icon: 'trending-up', requiredScopes: ['monetization:placement:read', PLATFORM_MANAGE] },
    ],
  },
  {
    id: 'distribution',
    labelKey: 'groups.distribution',
    icon: 'git-branch',
    requiredScopes: ['monetization:downline:read', 'monetization:agent:read', PLATFORM_READ, PLATFORM_MANAGE],
    children: [
      { path: '/downline', labelKey: 'items.downline', icon: 'landmark', requiredScopes: ['monetization:downline:read', PLATFORM_READ] },
      { path: '/agent-relations', labelKey: 'items.agentRelations', icon: 'git-branch', requiredScopes: ['monetization:agent:read', 'monetization:downline:read', PLATFORM_MANAGE] },
      { path: '/commission-rules', labelKey: 'items.commissionRules', icon: 'percent', requiredScopes: ['monetization:downline:read', PLATFORM_MANAGE] },
    ],
  },
  {
    id: 'finance',
    labelKey: 'groups.finance',
    icon: 'badge-dollar-sign',
    requiredScopes: [
      'monetization:settlement:read',
      'monetization:withdrawal:read',
      'monetization:withdrawal:create',
      'monetization:reconcile:read',
      PLATFORM_READ,
      PLATFORM_APPROVE,
      PLATFORM_MANAGE,
    ],
    children: [
      { path: '/settlements', labelKey: 'items.settlements', icon: 'badge-dollar-sign', requiredScopes: ['monetization:settlement:read', PLATFORM_READ] },
      { path: '/withdrawal', labelKey: 'items.withdrawal', icon: 'landmark', requiredScopes: ['monetization:withdrawal:read', 'monetization:withdrawal:create', PLATFORM_APPROVE] },
      { path: '/reconcile', labelKey: 'items.reconcile', icon: 'file-chart-column', requiredScopes: ['monetization:reconcile:read', PLATFORM_MANAGE] },
    ],
  },
  {
    id: 'advertiser',
    labelKey: 'groups.advertiser',
    icon: 'megaphone',
    requiredScopes: ['monetization:campaign:read', 'monetization:campaign:create', 'monetization:creative:create', 'monetization:recharge:create'],
    children: [
      { path: '/campaigns', labelKey: 'items.campaigns', icon: 'megaphone', requiredScopes: ['monetization:campaign:read', 'monetization:campaign:create'] },
      { path: '/creatives', labelKey: 'items.creatives', icon: 'palette', requiredScopes: ['monetization:creative:create'] },
      { path: '/prepay', labelKey: 'items.prepay', icon: 'receipt-text', requiredScopes: ['monetization:recharge:create'] },
    ],
  },
  {
    id: 'platformOps',
    labelKey: 'groups.ops',
    icon: 'shield-check',
    requiredScopes: ['monetization:alert:read', 'monetization:alert:configure', 'monetization:ai-skill:act', 'monetization:webhook:manage', PLATFORM_MANAGE],
    children: [
      { path: '/alerts', labelKey: 'items.alerts', icon: 'bell-ring', requiredScopes: ['monetization:alert:read', 'monetization:alert:configure'] },
      { path: '/ai-copilot', labelKey: 'items.aiCopilot', icon: 'bot', requiredScopes: [PLATFORM_MANAGE, 'monetization:ai-skill:act'] },
      { path: '/yield-proposals', labelKey: 'items.yieldProposals', icon: 'trending-up', requiredScopes: [PLATFORM_MANAGE, 'monetization:ai-skill:act', PLATFORM_APPROVE] },
      { path: '/open-api', labelKey: 'items.openApi', icon: 'file-key', requiredScopes: [PLATFORM_MANAGE, 'monetization:webhook:manage'] },
      { path: '/audit-trail', labelKey: 'items.auditTrail', icon: 'shield-check', requiredScopes: [PLATFORM_MANAGE] },
    ],
  },
];

export interface ExpectedPage {
  path: string;
  title: string;
  views: readonly View[];
}

/** Every page: path, title, and the views in which it exists. */
export const EXPECTED_PAGES: readonly ExpectedPage[] = [
  { path: '/', title: '首页', views: ['platform', 'agent', 'merchant', 'advertiser'] },
  { path: '/report', title: '报表', views: ['platform', 'agent', 'merchant'] },
  { path: '/networks', title: '广告源库', views: ['platform'] },
  { path: '/accounts', title: '授权账户', views: ['platform', 'merchant'] },
  { path: '/media-apps', title: '应用管理', views: ['platform', 'merchant'] },
  { path: '/ad-spaces', title: '广告管理', views: ['platform', 'merchant'] },
  { path: '/ad-units', title: '广告位', views: ['platform', 'merchant'] },
  { path: '/downline', title: '下游伙伴', views: ['platform', 'agent'] },
  { path: '/agent-relations', title: '代理关系', views: ['platform', 'agent'] },
  { path: '/commission-rules', title: '分成规则', views: ['platform', 'agent'] },
  { path: '/settlements', title: '结算单', views: ['platform', 'agent', 'merchant'] },
  { path: '/withdrawal', title: '提现', views: ['platform', 'agent', 'merchant'] },
  { path: '/reconcile', title: '收益对账', views: ['platform', 'merchant'] },
  { path: '/alerts', title: '预警', views: ['platform', 'agent', 'merchant'] },
  { path: '/settings', title: '授权设置', views: ['platform'] },
  { path: '/campaigns', title: '广告活动', views: ['advertiser', 'platform'] },
  { path: '/creatives', title: '素材', views: ['advertiser', 'platform'] },
  { path: '/prepay', title: '预充值', views: ['advertiser', 'platform'] },
  { path: '/mediation', title: '收益排序', views: ['platform'] },
  { path: '/open-api', title: '接口与通知', views: ['platform'] },
  { path: '/ai-copilot', title: 'AI 助手', views: ['platform'] },
  { path: '/audit-trail', title: '操作记录', views: ['platform'] },
  { path: '/yield-proposals', title: '收益优化建议', views: ['platform'] },
];
