/**
 * Scope checks.  Scopes are texts of the form domain:resource:action; a check
 * that lists several scopes passes when the user holds any one of them.  This is
 * the console's only scope checker: the sign-in layer, the navigation and the
 * avatar menu all decide through it.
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

/** Whether the holder has any one of the listed scopes. */
export type ScopeTest = (required: readonly string[]) => boolean;

/**
 * A requirement without scopes (absent or empty) always passes; otherwise any one
 * listed scope suffices. The holder is either the granted scopes themselves or a
 * test such as the sign-in layer's `hasAnyScope`.
 */
export function meetsRequirement(required: readonly string[] | null | undefined, holder: readonly string[] | ScopeTest): boolean {
  if (!required || required.length === 0) return true;
  const hasAny: ScopeTest = typeof holder === 'function' ? holder : (wanted) => createScopeChecker(holder).hasAny(wanted);
  return hasAny(required);
}
