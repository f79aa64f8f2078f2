/** The distribution and finance pages: downline, agent relations, commission rules, settlements, withdrawals, reconciliation. */
import { SCOPE } from 'lumora-rbac';
import type { PageManifestEntry } from '../../frame/pageManifest';
import { agentRelationsFocus } from './agentRelations/focus';
import { commissionRulesFocus } from './commissionRules/focus';
import { downlineFocus } from './downline/focus';
import { reconcileFocus } from './reconcile/focus';
import { settlementsFocus } from './settlements/focus';

const { downlineRead, agentRead, platformRead, platformManage, platformApprove, settlementRead, withdrawalRead, withdrawalCreate, reconcileRead } = SCOPE;

export const financePages: readonly PageManifestEntry[] = [
  { id: 'downline', path: '/downline', title: '下游伙伴', views: ['platform', 'agent'], nav: { group: 'distribution', order: 10, labelKey: 'items.downline', icon: 'landmark', scopes: [downlineRead, platformRead] }, focus: downlineFocus, load: () => import('./downline/DownlinePage') },
  { id: 'agentRelations', path: '/agent-relations', title: '代理关系', views: ['platform', 'agent'], nav: { group: 'distribution', order: 20, labelKey: 'items.agentRelations', icon: 'git-branch', scopes: [agentRead, downlineRead, platformManage] }, focus: agentRelationsFocus, load: () => import('./agentRelations/AgentRelationsPage') },
  { id: 'commissionRules', path: '/commission-rules', title: '分成规则', views: ['platform', 'agent'], nav: { group: 'distribution', order: 30, labelKey: 'items.commissionRules', icon: 'percent', scopes: [downlineRead, platformManage] }, focus: commissionRulesFocus, load: () => import('./commissionRules/CommissionRulesPage') },
  { id: 'settlements', path: '/settlements', title: '结算单', views: ['platform', 'agent', 'merchant'], nav: { group: 'finance', order: 10, labelKey: 'items.settlements', icon: 'badge-dollar-sign', scopes: [settlementRead, platformRead] }, focus: settlementsFocus, load: () => import('./settlements/SettlementsPage') },
  { id: 'withdrawal', path: '/withdrawal', title: '提现', views: ['platform', 'agent', 'merchant'], nav: { group: 'finance', order: 20, labelKey: 'items.withdrawal', icon: 'landmark', scopes: [withdrawalRead, withdrawalCreate, platformApprove] }, load: () => import('./withdrawal/WithdrawalPage') },
  { id: 'reconcile', path: '/reconcile', title: '收益对账', views: ['platform', 'merchant'], nav: { group: 'finance', order: 30, labelKey: 'items.reconcile', icon: 'file-chart-column', scopes: [reconcileRead, platformManage] }, focus: reconcileFocus, load: () => import('./reconcile/ReconcilePage') },
];
