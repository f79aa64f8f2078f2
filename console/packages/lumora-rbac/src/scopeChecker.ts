/**
 * Scope checks.  Scopes are texts of the form domain:resource:action; a check
 * that lists several scopes passes when the user holds any one of them.
 */

export interface ScopeChecker {
  readonly scopes: readonly string[];
  readonly roles: readonly string[];
  readonly isEnterprise: boolean;
  has(scope: string): boolean;
  hasAny(...scopes: Array<string | readonly string[]>): boolean;
}

export function createScopeChecker(scopes: readonly string[], roles: readonly string[] = [], isEnterprise = false): ScopeChecker {
  const granted = new Set(scopes);
  const has = (scope: string) => granted.has(scope);
  return {
    scopes: [...scopes],
    roles: [...roles],
    isEnterprise,
    has,
    hasAny: (...wanted) => wanted.flat().some(has),
  };
}

/** A requirement without scopes (absent or empty) always passes; otherwise any one listed scope suffices. */
export function meetsRequirement(granted: readonly string[], required: readonly string[] | null | undefined): boolean {
  if (!required || required.length === 0) return true;
  return required.some((scope) => granted.includes(scope));
}
