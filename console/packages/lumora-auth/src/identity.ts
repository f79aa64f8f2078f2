/** The identity hooks the console hands to its frame. */
import { createScopeChecker } from 'lumora-rbac';
import { decodeJwtPayload } from './jwt';
import { logout, type LogoutOptions } from './session';
import { getAccessToken, getDisplayName, getScopes, getSelectedOrgId, isAuthenticated, onTokensChanged } from './tokenStore';

export interface AuthUser {
  name: string;
  username: string;
}

export function getUser(): AuthUser | null {
  if (!isAuthenticated()) return null;
  const name = getDisplayName() || 'Lumora User';
  const separator = name.indexOf(' · ');
  return { name, username: separator >= 0 ? name.slice(separator + 3) : name };
}

export function hasAnyScope(...scopes: Array<string | readonly string[]>): boolean {
  const token = getAccessToken();
  const granted = getScopes();
  if (!token || granted.length === 0) return false;
  const claims = decodeJwtPayload(token) ?? {};
  const orgRoles = claims.organization_roles;
  const roleSource = Array.isArray(orgRoles) ? orgRoles : Array.isArray(claims.roles) ? claims.roles : [];
  const roles = roleSource.filter((r): r is string => typeof r === 'string');
  const isEnterprise =
    typeof claims.organization_id === 'string' || typeof claims.org_id === 'string' || (Array.isArray(orgRoles) && orgRoles.length > 0);
  return createScopeChecker(granted, roles, isEnterprise).hasAny(...scopes);
}

export interface IdentityHooks {
  onAuthChanged: typeof onTokensChanged;
  getUser: typeof getUser;
  getSelectedOrgId: typeof getSelectedOrgId;
  logout: () => Promise<void>;
  hasAnyScope: typeof hasAnyScope;
}

export function createIdentityHooks(options: LogoutOptions = {}): IdentityHooks {
  return {
    onAuthChanged: onTokensChanged,
    getUser,
    getSelectedOrgId,
    logout: () => logout({ ...options, redirectTo: '/' }),
    hasAnyScope,
  };
}
