/** Reading (never verifying) the payload of the access token. */

export type JwtClaims = Record<string, unknown>;

export function decodeJwtPayload(token: string | null | undefined): JwtClaims | null {
  try {
    if (!token) return null;
    const part = token.split('.')[1];
    if (!part) return null;
    let b64 = part.replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4 !== 0) b64 += '=';
    const binary = atob(b64);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const value: unknown = JSON.parse(new TextDecoder('utf-8').decode(bytes));
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as JwtClaims) : null;
  } catch {
    return null;
  }
}

/** User key: the token's `sub`, a colon, and the organization id. */
export function computeUserKey(accessToken: string | null | undefined, orgId: string | null | undefined): string {
  const sub = decodeJwtPayload(accessToken)?.sub;
  return `${typeof sub === 'string' ? sub : ''}:${orgId ?? ''}`;
}

/** Scopes from the claims: the `scopes` array, else the space-separated `scope` text. */
export function scopesFromClaims(claims: JwtClaims | null): string[] {
  if (!claims) return [];
  if (Array.isArray(claims.scopes)) return claims.scopes.filter((s): s is string => typeof s === 'string');
  if (typeof claims.scope === 'string') return claims.scope.split(/\s+/).filter(Boolean);
  return [];
}
