/** The supply monetization pages: home, reports and the inventory pages. */
import { SCOPE } from 'lumora-rbac';
import type { PageManifestEntry } from '../../frame/pageManifest';
import { accountsFocus } from './accounts/focus';
import { adSpacesFocus } from './adSpaces/focus';
import { adUnitsFocus } from './adUnits/focus';
import { mediaAppsFocus } from './mediaApps/focus';
import { networksFocus } from './networks/focus';
import { reportFocus } from './reports/focus';

const { revenueRead, platformRead, platformManage, accountManage, adUnitRead } = SCOPE;

export const supplyPages: readonly PageManifestEntry[] = [
  { id: 'home', path: '/', title: '首页', views: ['platform', 'agent', 'merchant', 'advertiser'], nav: { group: 'overview', order: 10, labelKey: 'items.dashboard', icon: 'chart-column' }, load: () => import('./home/HomePage') },
  { id: 'report', path: '/report', title: '报表', views: ['platform', 'agent', 'merchant'], nav: { group: 'overview', order: 20, labelKey: 'items.report', icon: 'file-chart-column', scopes: [revenueRead, platformRead] }, focus: reportFocus, load: () => import('./reports/ReportPage') },
  { id: 'networks', path: '/networks', title: '广告源库', views: ['platform'], nav: { group: 'supply', order: 10, labelKey: 'items.networks', icon: 'database', scopes: [platformManage] }, focus: networksFocus, load: () => import('./networks/NetworkRegistryPage') },
  { id: 'accounts', path: '/accounts', title: '授权账户', views: ['platform', 'merchant'], nav: { group: 'supply', order: 20, labelKey: 'items.accounts', icon: 'credit-card', scopes: [accountManage, platformManage] }, focus: accountsFocus, load: () => import('./accounts/NetworkAccountsPage') },
  { id: 'mediaApps', path: '/media-apps', title: '应用管理', views: ['platform', 'merchant'], nav: { group: 'supply', order: 30, labelKey: 'items.mediaApps', icon: 'app-window', scopes: [adUnitRead, platformManage] }, focus: mediaAppsFocus, load: () => import('./mediaApps/MediaAppsPage') },
  { id: 'adSpaces', path: '/ad-spaces', title: '广告管理', views: ['platform', 'merchant'], nav: { group: 'supply', order: 40, labelKey: 'items.adSpaces', icon: 'rows-3', scopes: [adUnitRead, platformManage] }, focus: adSpacesFocus, load: () => import('./adSpaces/AdSpacesPage') },
  { id: 'adUnits', path: '/ad-units', title: '广告位', views: ['platform', 'merchant'], nav: { group: 'supply', order: 50, labelKey: 'items.adUnits', icon: 'network', scopes: [adUnitRead, platformManage] }, focus: adUnitsFocus, load: () => import('./adUnits/AdUnitsPage') },
];
