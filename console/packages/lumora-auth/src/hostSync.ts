/**
 * Keeping the console's tokens in step with the host's shared session: the
 * guard read before a renewal, adopting a newer credential that another app
 * wrote, and the host part of restoring the session.
 */
import { computeUserKey } from './jwt';
import {
  ALL_NULL_GUARD,
  callHost,
  hostQueueSettled,
  isMissingCommand,
  isDesktopHost,
  pushSessionToHost,
  readHostCredential,
  type HostGuard,
  type SessionCredential,
} from './hostCalls';
import {
  clearTokens,
  getCurrentUserKey,
  getDisplayName,
  getGeneration,
  getValidTokens,
  isAuthenticated,
  readTokens,
  writeTokens,
} from './tokenStore';
import type { TokenSet } from './types';

function credentialUserKey(credential: SessionCredential): string {
  return computeUserKey(credential.accessToken, credential.orgId);
}

export function tokensFromCredential(credential: SessionCredential, fallbackIdToken = ''): TokenSet {
  return {
    accessToken: credential.accessToken,
    refreshToken: credential.refreshToken,
    idToken: credential.idToken || fallbackIdToken,
    expiresAt: credential.expiresAt,
    orgId: credential.orgId ?? '',
    scopes: Array.isArray(credential.scopes) ? credential.scopes : [],
  };
}

/**
 * Reads the host's session as a write guard.  Waits for queued writes first so
 * the console sees its own latest push.  Rejects with "session changed" when
 * the host shows a sign-out, or (without force) another user; in that case the
 * local tokens are cleared first (without force).
 */
export async function readHostGuard(force = false): Promise<HostGuard | null> {
  if (!isDesktopHost()) return null;
  await hostQueueSettled();
  let credential: SessionCredential | null;
  try {
    const answer = await callHost('read_session_credential');
    credential = answer && typeof answer === 'object' ? answer : null;
  } catch (error) {
    if (isMissingCommand(error)) return null;
    throw error;
  }
  const currentKey = getCurrentUserKey();
  const otherUser =
    !force && credential !== null && Boolean(credential.accessToken) && currentKey !== null && credentialUserKey(credential) !== currentKey;
  if (credential?.loggedOut || otherUser) {
    if (!force) clearTokens();
    throw new Error('session changed');
  }
  if (!credential) return { ...ALL_NULL_GUARD };
  return {
    accessToken: credential.accessToken ?? null,
    refreshToken: credential.refreshToken ?? null,
    updatedAt: credential.updatedAt ?? null,
    userKey: credential.accessToken ? credential.userKey || credentialUserKey(credential) : null,
  };
}

/**
 * The signed-in user that a sign-in with these tokens would replace: the shared
 * session's user when the guard names one, else this console's; null when that
 * is the same user or nobody is signed in.
 */
export function replacedUser(tokens: Pick<TokenSet, 'accessToken' | 'orgId'>, guard: HostGuard | null): string | null {
  const current = guard?.userKey ?? getCurrentUserKey();
  return current !== null && current !== computeUserKey(tokens.accessToken, tokens.orgId) ? current : null;
}

/** Adopts a newer credential of the same user and organization from the host, if there is one. */
export async function adoptHostSession(orgId: string | null | undefined): Promise<SessionCredential | null> {
  const currentKey = getCurrentUserKey();
  if (!isDesktopHost() || !currentKey || !orgId) return null;
  const startGeneration = getGeneration();
  let credential: SessionCredential | null;
  try {
    credential = await readHostCredential();
  } catch {
    return null;
  }
  if (!credential || getGeneration() !== startGeneration) return null;
  const stored = readTokens();
  const adoptable =
    !credential.loggedOut &&
    Boolean(credential.refreshToken) &&
    Boolean(credential.accessToken) &&
    credentialUserKey(credential) === getCurrentUserKey() &&
    credential.orgId === orgId &&
    credential.expiresAt >= (stored?.expiresAt ?? 0) &&
    credential.refreshToken !== stored?.refreshToken;
  if (!adoptable) return null;
  writeTokens(tokensFromCredential(credential, stored?.idToken ?? ''), { displayName: getDisplayName() });
  return credential;
}

function differs(credential: SessionCredential, stored: TokenSet | null): boolean {
  if (!stored) return true;
  return (
    credential.accessToken !== stored.accessToken ||
    credential.refreshToken !== stored.refreshToken ||
    (credential.orgId ?? '') !== stored.orgId ||
    credential.expiresAt !== stored.expiresAt ||
    (credential.idToken ?? '') !== (stored.idToken ?? '') ||
    JSON.stringify(credential.scopes ?? []) !== JSON.stringify(stored.scopes ?? [])
  );
}

/**
 * The host part of restoring the session: true or false when the host's
 * session decides it, undefined when the caller should go on by itself.
 */
export async function syncWithHost(): Promise<boolean | undefined> {
  if (!isDesktopHost()) return undefined;
  try {
    const startGeneration = getGeneration();
    await hostQueueSettled();
    const credential = await readHostCredential();
    if (getGeneration() !== startGeneration) return isAuthenticated();
    if (credential?.loggedOut) {
      clearTokens();
      return false;
    }
    if (credential === null) {
      const valid = getValidTokens();
      if (valid && isAuthenticated()) {
        await pushSessionToHost(valid, ALL_NULL_GUARD);
        return true;
      }
      return undefined;
    }
    const complete =
      Boolean(credential.accessToken) && Boolean(credential.refreshToken) && Boolean(credential.orgId) && Number.isFinite(credential.expiresAt);
    if (complete) {
      if (differs(credential, readTokens())) {
        if (credentialUserKey(credential) !== getCurrentUserKey()) clearTokens();
        writeTokens(tokensFromCredential(credential));
      }
      if (isAuthenticated()) return true;
    }
    return undefined;
  } catch {
    return undefined;
  }
}
