/**
 * Every scope the console asks for, named once. Pages and the navigation refer
 * to these names rather than repeating the texts.
 */
export const SCOPE = {
  revenueRead: 'monetization:revenue:read',
  networkRead: 'monetization:network:read',
  accountManage: 'monetization:account:manage',
  adUnitRead: 'monetization:ad-unit:read',
  placementRead: 'monetization:placement:read',
  downlineRead: 'monetization:downline:read',
  agentRead: 'monetization:agent:read',
  settlementRead: 'monetization:settlement:read',
  withdrawalRead: 'monetization:withdrawal:read',
  withdrawalCreate: 'monetization:withdrawal:create',
  reconcileRead: 'monetization:reconcile:read',
  campaignRead: 'monetization:campaign:read',
  campaignCreate: 'monetization:campaign:create',
  creativeCreate: 'monetization:creative:create',
  rechargeCreate: 'monetization:recharge:create',
  alertRead: 'monetization:alert:read',
  alertConfigure: 'monetization:alert:configure',
  aiSkillAct: 'monetization:ai-skill:act',
  webhookManage: 'monetization:webhook:manage',
  platformRead: 'platform:monetization:read',
  platformManage: 'platform:monetization:manage',
  platformApprove: 'platform:monetization:approve',
} as const;

export type ScopeName = (typeof SCOPE)[keyof typeof SCOPE];

/** Any scope with this prefix makes the platform view. */
export const PLATFORM_SCOPE_PREFIX = 'platform:monetization:';
/** Any scope with this prefix makes the advertiser view (unless an earlier rule wins). */
export const CAMPAIGN_SCOPE_PREFIX = 'monetization:campaign:';
