/**
 * The token store: the signed-in user's tokens in the web view's storage, the
 * identity read from them, the session generation and the change listeners.
 */
import { computeUserKey, decodeJwtPayload, scopesFromClaims } from './jwt';
import { pushSessionToHost } from './hostCalls';
import { storageGet, storageRemove, storageRestore, storageSet } from './storage';
import type { TokenSet } from './types';

export const KEY_TOKENS = 'lumora_tokens';
export const KEY_DISPLAY_NAME = 'lumora_display_name';
export const KEY_AVATAR_URL = 'lumora_avatar_url';
export const KEY_AUTH_SOURCE = 'lumora_auth_source';
export const KEY_REFRESH_TOKEN = 'refresh_token';
export const KEY_SESSION_USER_KEY = 'session_user_key';
export const KEY_SELECTED_ORG = 'selected_org_id';

/** Tokens expired this long ago are still handed out (a refresh may be on its way). */
const VALID_GRACE_MS = 30_000;
const DEFAULT_DISPLAY_NAME = '用户';

// ---- session generation ----------------------------------------------------

let generation = 0;

export function getGeneration(): number {
  return generation;
}

/** Marks the start of an operation that makes every older asynchronous result stale. */
export function bumpGeneration(): number {
  generation += 1;
  return generation;
}

// ---- listeners ---------------------------------------------------------------

export type TokensListener = (tokens: TokenSet | null) => void;
export type UserListener = (next: string | null, previous: string | null) => void;

const tokenListeners = new Set<TokensListener>();
const userListeners = new Set<UserListener>();
let lastNotifiedUserKey: string | null | undefined; // undefined: not yet initialised

export function onTokensChanged(callback: TokensListener): () => void {
  tokenListeners.add(callback);
  return () => tokenListeners.delete(callback);
}

export function onUserChanged(callback: UserListener): () => void {
  initUserKey();
  userListeners.add(callback);
  return () => userListeners.delete(callback);
}

function userKeyOfTokens(tokens: TokenSet | null): string | null {
  return tokens ? computeUserKey(tokens.accessToken, tokens.orgId) : null;
}

function initUserKey(): void {
  if (lastNotifiedUserKey === undefined) lastNotifiedUserKey = userKeyOfTokens(readTokens());
}

function notify(tokens: TokenSet | null): void {
  initUserKey();
  for (const listener of [...tokenListeners]) {
    try {
      listener(tokens);
    } catch (error) {
      console.error('[auth] onTokensChanged handler error:', error);
    }
  }
  const next = userKeyOfTokens(tokens);
  const previous = lastNotifiedUserKey ?? null;
  if (next === previous) return;
  lastNotifiedUserKey = next;
  for (const listener of [...userListeners]) {
    try {
      listener(next, previous);
    } catch (error) {
      console.error('[auth] onUserChanged handler error:', error);
    }
  }
}

// ---- reading -----------------------------------------------------------------

function parseTokenSet(text: string | null): TokenSet | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<TokenSet> | null;
    if (!value || typeof value !== 'object' || typeof value.accessToken !== 'string') return null;
    if (typeof value.expiresAt !== 'number') return null;
    return {
      accessToken: value.accessToken,
      refreshToken: typeof value.refreshToken === 'string' ? value.refreshToken : '',
      idToken: typeof value.idToken === 'string' ? value.idToken : '',
      expiresAt: value.expiresAt,
      orgId: typeof value.orgId === 'string' ? value.orgId : '',
      ...(Array.isArray(value.scopes) ? { scopes: value.scopes.filter((s) => typeof s === 'string') } : {}),
    };
  } catch {
    return null;
  }
}

/** The stored tokens, without any expiry check. */
export function readTokens(): TokenSet | null {
  return parseTokenSet(storageGet('sessionStorage', KEY_TOKENS));
}

export function getValidTokens(now: number = Date.now()): TokenSet | null {
  const tokens = readTokens();
  if (!tokens || !Number.isFinite(tokens.expiresAt)) return null;
  return now - tokens.expiresAt < VALID_GRACE_MS ? tokens : null;
}

export function isAuthenticated(now: number = Date.now()): boolean {
  const tokens = getValidTokens(now);
  return tokens !== null && tokens.expiresAt > now;
}

export function getAccessToken(): string | null {
  return getValidTokens()?.accessToken || null;
}

export function getScopes(): string[] {
  const tokens = getValidTokens();
  if (!tokens) return [];
  if (Array.isArray(tokens.scopes)) return tokens.scopes;
  return scopesFromClaims(decodeJwtPayload(tokens.accessToken));
}

export function getDisplayName(): string {
  return storageGet('sessionStorage', KEY_DISPLAY_NAME) || storageGet('localStorage', KEY_DISPLAY_NAME) || DEFAULT_DISPLAY_NAME;
}

/** User key of the stored tokens, else the remembered one, else nothing. */
export function getCurrentUserKey(): string | null {
  const tokens = readTokens();
  if (tokens) return computeUserKey(tokens.accessToken, tokens.orgId);
  return storageGet('localStorage', KEY_SESSION_USER_KEY) || null;
}

export function getSelectedOrgId(): string | null {
  return getValidTokens()?.orgId || storageGet('localStorage', KEY_SELECTED_ORG) || null;
}

export function tokensAreComplete(tokens: TokenSet): boolean {
  return Boolean(tokens.accessToken) && Boolean(tokens.refreshToken) && Number.isFinite(tokens.expiresAt);
}

// ---- writing -----------------------------------------------------------------

export interface WriteOptions {
  displayName?: string;
  /** Push to the host (only complete records are pushed). */
  push?: boolean;
}

/** Stores a record.  Without `push` the host is not told (tokens that came from it, or were already pushed). */
export function writeTokens(tokens: TokenSet, options: WriteOptions = {}): Promise<void> | null {
  bumpGeneration();
  storageSet('sessionStorage', KEY_TOKENS, JSON.stringify(tokens));
  if (options.displayName) {
    storageSet('sessionStorage', KEY_DISPLAY_NAME, options.displayName);
    storageSet('localStorage', KEY_DISPLAY_NAME, options.displayName);
  }
  if (tokens.refreshToken) storageSet('localStorage', KEY_REFRESH_TOKEN, tokens.refreshToken);
  storageSet('localStorage', KEY_SESSION_USER_KEY, computeUserKey(tokens.accessToken, tokens.orgId));
  if (tokens.orgId) storageSet('localStorage', KEY_SELECTED_ORG, tokens.orgId);
  let push: Promise<void> | null = null;
  if (options.push && tokensAreComplete(tokens)) {
    push = pushSessionToHost(tokens);
    // The caller awaits it; a rejection must not count as unhandled meanwhile.
    push.catch(() => undefined);
  }
  notify(tokens);
  return push;
}

const REMEMBERED_SESSION_KEYS = [KEY_TOKENS, KEY_DISPLAY_NAME, KEY_AVATAR_URL, KEY_AUTH_SOURCE];
const REMEMBERED_LOCAL_KEYS = [KEY_DISPLAY_NAME, KEY_AVATAR_URL, KEY_AUTH_SOURCE, KEY_REFRESH_TOKEN, KEY_SESSION_USER_KEY, KEY_SELECTED_ORG];

/**
 * Stores tokens, pushes them to the host and waits for it.  When the push
 * fails and nothing newer happened meanwhile, every entry it wrote gets its
 * previous value back (so a failed sign-in loses neither the old tokens nor a
 * remembered refresh token) and the listeners hear of the previous record.
 */
export async function storeTokens(tokens: TokenSet, displayName?: string): Promise<void> {
  const previous = readTokens();
  const rememberedSession = REMEMBERED_SESSION_KEYS.map((key) => [key, storageGet('sessionStorage', key)] as const);
  const rememberedLocal = REMEMBERED_LOCAL_KEYS.map((key) => [key, storageGet('localStorage', key)] as const);
  // Wait for this store's own push only: an older failed host call is not this store's failure.
  const push = writeTokens(tokens, { displayName, push: true });
  const ownGeneration = generation;
  try {
    await push;
  } catch (error) {
    if (generation === ownGeneration) {
      bumpGeneration();
      for (const [key, value] of rememberedSession) storageRestore('sessionStorage', key, value);
      for (const [key, value] of rememberedLocal) storageRestore('localStorage', key, value);
      notify(previous);
    }
    throw error;
  }
}

const CLEARED_SESSION_KEYS = [KEY_TOKENS, KEY_DISPLAY_NAME, KEY_AVATAR_URL, KEY_AUTH_SOURCE];
const CLEARED_LOCAL_KEYS = [KEY_DISPLAY_NAME, KEY_AVATAR_URL, KEY_REFRESH_TOKEN, KEY_SESSION_USER_KEY, KEY_SELECTED_ORG];

export function clearTokens(): void {
  bumpGeneration();
  for (const key of CLEARED_SESSION_KEYS) storageRemove('sessionStorage', key);
  for (const key of CLEARED_LOCAL_KEYS) storageRemove('localStorage', key);
  notify(null);
}
