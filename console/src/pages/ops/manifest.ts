/** The platform operations pages: alerts, the open API with webhooks, and the audit trail. */
import { SCOPE } from 'lumora-rbac';
import type { PageManifestEntry } from '../../frame/pageManifest';
import { alertsFocus } from './alerts/focus';
import { auditTrailFocus } from './auditTrail/focus';
import { openApiFocus } from './openApi/focus';

const { alertRead, alertConfigure, platformManage, webhookManage } = SCOPE;

export const opsPages: readonly PageManifestEntry[] = [
  { id: 'alerts', path: '/alerts', title: '预警', views: ['platform', 'agent', 'merchant'], nav: { group: 'platformOps', order: 10, labelKey: 'items.alerts', icon: 'bell-ring', scopes: [alertRead, alertConfigure] }, focus: alertsFocus, load: () => import('./alerts/AlertsPage') },
  { id: 'openApi', path: '/open-api', title: '接口与通知', views: ['platform'], nav: { group: 'platformOps', order: 40, labelKey: 'items.openApi', icon: 'file-key', scopes: [platformManage, webhookManage] }, focus: openApiFocus, load: () => import('./openApi/OpenApiPage') },
  { id: 'auditTrail', path: '/audit-trail', title: '操作记录', views: ['platform'], nav: { group: 'platformOps', order: 50, labelKey: 'items.auditTrail', icon: 'shield-check', scopes: [platformManage] }, focus: auditTrailFocus, load: () => import('./auditTrail/AuditTrailPage') },
];
