export { createScopeChecker, meetsRequirement, type ScopeChecker } from './scopeChecker';
