export { createScopeChecker, meetsRequirement, type ScopeChecker, type ScopeTest } from './scopeChecker';
export { SCOPE, PLATFORM_SCOPE_PREFIX, CAMPAIGN_SCOPE_PREFIX, type ScopeName } from './scopes';
