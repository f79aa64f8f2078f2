/** The advertiser pages: campaigns, creatives and prepay. */
import { SCOPE } from 'lumora-rbac';
import type { PageManifestEntry } from '../../frame/pageManifest';
import { creativesFocus } from './creatives/focus';
import { prepayFocus } from './prepay/focus';

const { campaignRead, campaignCreate, creativeCreate, rechargeCreate } = SCOPE;

export const advertiserPages: readonly PageManifestEntry[] = [
  { id: 'campaigns', path: '/campaigns', title: '广告活动', views: ['advertiser', 'platform'], nav: { group: 'advertiser', order: 10, labelKey: 'items.campaigns', icon: 'megaphone', scopes: [campaignRead, campaignCreate] }, load: () => import('./campaigns/CampaignsPage') },
  { id: 'creatives', path: '/creatives', title: '素材', views: ['advertiser', 'platform'], nav: { group: 'advertiser', order: 20, labelKey: 'items.creatives', icon: 'palette', scopes: [creativeCreate] }, focus: creativesFocus, load: () => import('./creatives/CreativesPage') },
  { id: 'prepay', path: '/prepay', title: '预充值', views: ['advertiser', 'platform'], nav: { group: 'advertiser', order: 30, labelKey: 'items.prepay', icon: 'receipt-text', scopes: [rechargeCreate] }, focus: prepayFocus, load: () => import('./prepay/PrepayPage') },
];
