/** The yield management pages: integration settings, mediation, yield proposals and the AI copilot. */
import { SCOPE } from 'lumora-rbac';
import type { PageManifestEntry } from '../../frame/pageManifest';
import { aiCopilotFocus } from './aiCopilot/focus';
import { mediationFocus } from './mediation/focus';
import { yieldProposalsFocus } from './yieldProposals/focus';

const { platformManage, platformApprove, placementRead, aiSkillAct } = SCOPE;

export const yieldPages: readonly PageManifestEntry[] = [
  { id: 'settings', path: '/settings', title: '授权设置', views: ['platform'], nav: { group: 'supply', order: 60, labelKey: 'items.settings', icon: 'settings', scopes: [platformManage] }, load: () => import('./settings/IntegrationSettingsPage') },
  { id: 'mediation', path: '/mediation', title: '收益排序', views: ['platform'], nav: { group: 'supply', order: 70, labelKey: 'items.mediation', icon: 'trending-up', scopes: [placementRead, platformManage] }, focus: mediationFocus, load: () => import('./mediation/MediationPage') },
  { id: 'yieldProposals', path: '/yield-proposals', title: '收益优化建议', views: ['platform'], nav: { group: 'platformOps', order: 30, labelKey: 'items.yieldProposals', icon: 'trending-up', scopes: [platformManage, aiSkillAct, platformApprove] }, focus: yieldProposalsFocus, load: () => import('./yieldProposals/YieldProposalsPage') },
  { id: 'aiCopilot', path: '/ai-copilot', title: 'AI 助手', views: ['platform'], nav: { group: 'platformOps', order: 20, labelKey: 'items.aiCopilot', icon: 'bot', scopes: [platformManage, aiSkillAct] }, focus: aiCopilotFocus, load: () => import('./aiCopilot/AiCopilotPage') },
];
