/**
 * The sign-in operations that talk to the service: renewal, restoring,
 * sign-out, the authenticated fetch, the product access check and the
 * password, SSO and launcher hand-off sign-ins.
 */
import {
  assertProductScopes,
  getProductId,
  isMockSignIn,
  joinUrl,
  PRODUCT_NOT_AUTHORIZED,
  resolveApiBase,
  sameOrigin,
  type ServiceOptions,
} from './config';
import { clearHostSession, isDesktopHost, isSessionChanged, listenHost, pushSessionToHost } from './hostCalls';
import { adoptHostSession, readHostGuard, replacedUser, syncWithHost } from './hostSync';
import { decodeJwtPayload, scopesFromClaims } from './jwt';
import { SSO_REASON_TEXTS } from './loginTexts';
import { consumeSsoState } from './ssoState';
import { storageGet, storageRemove } from './storage';
import {
  bumpGeneration,
  clearTokens,
  getGeneration,
  getValidTokens,
  isAuthenticated,
  KEY_REFRESH_TOKEN,
  KEY_SELECTED_ORG,
  readTokens,
  writeTokens,
} from './tokenStore';
import type { TokenSet } from './types';

export const SESSION_EXPIRED = '会话已过期，请重新登录';
export const STALE_REFRESH_REQUEST = '会话已变更，忽略旧续期请求';
export const STALE_REFRESH_RESPONSE = '会话已变更，忽略旧续期响应';
export const ACCESS_CHECK_UNAVAILABLE = '暂时无法验证应用授权，请重试。';
export const ACCESS_CHECK_INVALID = '应用授权验证失败，请重试。';
export const LOGIN_FAILED_DEFAULT = '登录失败，请检查公司名称、用户名和密码';
export const NETWORK_ERROR = '网络错误,请重试';

/** Whole-page navigation; replaceable so tests can observe it. */
export const windowNavigation = {
  assign(url: string): void {
    window.location.assign(url);
  },
};

/** Token answer of the sign-in endpoints. */
export interface TokenAnswer {
  access_token?: string;
  refresh_token?: string;
  id_token?: string;
  expires_in?: number;
  expires_at?: number;
  org_id?: string;
  scopes?: string[];
  enterprise_id?: string;
  email?: string;
  message?: string;
  [key: string]: unknown;
}

const JSON_HEADERS = { 'Content-Type': 'application/json' };

async function readJson(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

function messageOf(body: unknown): string | null {
  if (body && typeof body === 'object' && typeof (body as { message?: unknown }).message === 'string') {
    const message = (body as { message: string }).message;
    return message || null;
  }
  return null;
}

function answerScopes(answer: TokenAnswer): string[] {
  if (Array.isArray(answer.scopes)) return answer.scopes.filter((s): s is string => typeof s === 'string');
  return scopesFromClaims(decodeJwtPayload(answer.access_token));
}

/** TokenSet of a sign-in answer (password sign-in, SSO exchange). */
export function tokenSetFromAnswer(answer: TokenAnswer, now: number = Date.now()): TokenSet {
  return {
    accessToken: answer.access_token ?? '',
    refreshToken: answer.refresh_token ?? '',
    idToken: answer.id_token ?? '',
    expiresAt: now + Number(answer.expires_in ?? 0) * 1000,
    orgId: answer.org_id ?? '',
    scopes: answerScopes(answer),
  };
}

// ---- development mock sign-in --------------------------------------------------

function base64Url(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  bytes.forEach((b) => (binary += String.fromCharCode(b)));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function mockTokens(): TokenSet {
  const scopes = ['platform:admin', 'platform:monetization:read', 'platform:monetization:manage', 'platform:monetization:approve'];
  const payload = base64Url(JSON.stringify({ sub: 'mock-user', org_id: 'org-mock', scopes }));
  return {
    accessToken: `${base64Url('{"alg":"none"}')}.${payload}.mock`,
    refreshToken: 'mock-refresh',
    idToken: '',
    expiresAt: Date.now() + 24 * 3600 * 1000,
    orgId: 'org-mock',
    scopes,
  };
}

// ---- renewal -------------------------------------------------------------------

const refreshFlights = new Map<string, Promise<TokenSet>>();
/** Set while sign-out waits for the service: no renewal may swap the token being revoked for a new one. */
let signingOut = false;

function expiresLater(credential: { expiresAt: number }, marginMs: number): boolean {
  return credential.expiresAt > Date.now() + marginMs;
}

async function refreshOnce(apiBase: string, orgId: string, initialRefreshToken: string, options: ServiceOptions, restarts: number): Promise<TokenSet> {
  let refreshToken = initialRefreshToken;
  let generation = getGeneration();
  let guard = null;

  if (isDesktopHost()) {
    const adopted = await adoptHostSession(orgId);
    if (adopted) {
      if (expiresLater(adopted, 30_000)) return readTokens() ?? Promise.reject(new Error(STALE_REFRESH_RESPONSE));
      refreshToken = adopted.refreshToken;
      generation = getGeneration();
    } else if (getGeneration() !== generation) {
      throw new Error(STALE_REFRESH_REQUEST);
    }
    guard = await readHostGuard();
    if (getGeneration() !== generation) throw new Error(STALE_REFRESH_REQUEST);
  }

  const body: Record<string, string> = { organizationId: orgId };
  if (refreshToken) body.refreshToken = refreshToken;
  const response = await fetch(joinUrl(apiBase, '/auth/refresh'), {
    method: 'POST',
    headers: JSON_HEADERS,
    credentials: 'include',
    body: JSON.stringify(body),
  });

  if (response.status === 401) {
    if (getGeneration() !== generation) throw new Error(STALE_REFRESH_RESPONSE);
    if (isDesktopHost()) {
      const adopted = await adoptHostSession(orgId);
      if (adopted) {
        if (expiresLater(adopted, 30_000)) return readTokens() ?? Promise.reject(new Error(STALE_REFRESH_RESPONSE));
        // Another app renewed, but its tokens expire soon too: renew those (bounded, a host cannot loop us).
        if (restarts < 2) return refreshOnce(apiBase, orgId, adopted.refreshToken, options, restarts + 1);
      }
    }
    clearTokens();
    storageRemove('localStorage', KEY_REFRESH_TOKEN);
    throw new Error(SESSION_EXPIRED);
  }
  if (!response.ok) throw new Error(`会话续期暂时失败（HTTP ${response.status}），请稍后重试`);
  const answer = (await response.json()) as TokenAnswer;
  if (getGeneration() !== generation) throw new Error(STALE_REFRESH_RESPONSE);

  const previous = readTokens();
  const next: TokenSet = {
    accessToken: answer.access_token ?? '',
    refreshToken: answer.refresh_token || refreshToken || '',
    idToken: answer.id_token || previous?.idToken || '',
    expiresAt: Date.now() + Number(answer.expires_in ?? 0) * 1000,
    orgId: answer.org_id || orgId || '',
    scopes: Array.isArray(answer.scopes) ? answer.scopes : previous?.scopes ?? [],
  };
  try {
    await pushSessionToHost(next, guard);
  } catch (error) {
    if (isSessionChanged(error) && getGeneration() === generation) {
      await restoreSession(options).catch(() => false);
    }
    throw error;
  }
  if (getGeneration() !== generation) throw new Error(STALE_REFRESH_RESPONSE);
  writeTokens(next);
  return next;
}

/** Renews the tokens.  Identical requests (same base, organization, refresh token and generation) share one flight. */
export function refreshTokens(orgId?: string | null, options: ServiceOptions = {}): Promise<TokenSet> {
  const stored = readTokens();
  const refreshToken = stored?.refreshToken || storageGet('localStorage', KEY_REFRESH_TOKEN) || '';
  const organization = orgId || stored?.orgId || storageGet('localStorage', KEY_SELECTED_ORG) || '';
  if (isMockSignIn(options)) {
    const tokens = stored ?? mockTokens();
    writeTokens(tokens);
    return Promise.resolve(tokens);
  }
  if (signingOut) return Promise.reject(new Error(STALE_REFRESH_REQUEST));
  const apiBase = resolveApiBase(options);
  const key = JSON.stringify([apiBase, organization, refreshToken, getGeneration()]);
  const running = refreshFlights.get(key);
  if (running) return running;
  const flight = refreshOnce(apiBase, organization, refreshToken, options, 0).finally(() => refreshFlights.delete(key));
  refreshFlights.set(key, flight);
  return flight;
}

/** Whether the user is signed in after trying the host's session and a remembered refresh token. */
export async function restoreSession(options: ServiceOptions = {}): Promise<boolean> {
  const generation = getGeneration();
  if (isDesktopHost()) {
    const decided = await syncWithHost();
    if (decided !== undefined) return decided;
  }
  if (getGeneration() !== generation && !readTokens()) return false;
  if (isAuthenticated()) return true;
  if (!storageGet('localStorage', KEY_REFRESH_TOKEN)) return false;
  try {
    await refreshTokens(undefined, options);
    return true;
  } catch {
    return false;
  }
}

/** Keep-alive tick: restore without valid tokens, renew tokens that expire within five minutes. */
export const REFRESH_AHEAD_MS = 300_000;

export function keepAliveTick(options: ServiceOptions = {}): void {
  const valid = getValidTokens();
  if (!valid) {
    restoreSession(options).catch(() => false);
    return;
  }
  if (valid.expiresAt - Date.now() <= REFRESH_AHEAD_MS) {
    refreshTokens(valid.orgId || undefined, options).catch(() => undefined);
  }
}

// ---- sign-out ------------------------------------------------------------------

/** How long sign-out waits for the service to revoke the refresh token before it signs out locally anyway; replaceable so tests need not wait. */
export const signOutSettings = { revokeTimeoutMs: 3_000 };

export interface LogoutOptions extends ServiceOptions {
  /** Where to load the console afterwards; "/login" when absent, no navigation when null. */
  redirectTo?: string | null;
  onAfterClear?: () => void;
}

/**
 * Asks the service to revoke the refresh token (and the refresh cookie it may
 * keep).  Never fails, and gives up after `signOutSettings.revokeTimeoutMs`.
 */
async function revokeRefreshToken(refreshToken: string, options: ServiceOptions): Promise<void> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), signOutSettings.revokeTimeoutMs);
  try {
    await fetch(joinUrl(resolveApiBase(options), '/auth/logout'), {
      method: 'POST',
      headers: JSON_HEADERS,
      credentials: 'include',
      body: JSON.stringify(refreshToken ? { refreshToken } : {}),
      signal: abort.signal,
    });
  } catch {
    // the local sign-out stands whatever the service says
  } finally {
    clearTimeout(timer);
  }
}

export async function logout(options: LogoutOptions = {}): Promise<void> {
  const refreshToken = readTokens()?.refreshToken || storageGet('localStorage', KEY_REFRESH_TOKEN) || '';
  let generation = bumpGeneration();
  await clearHostSession();
  if (getGeneration() !== generation) return;
  // Revoked while the console still holds it: a sign-out that cannot reach the
  // service still signs out here, but only an unreachable service leaves the token valid.
  if (!isMockSignIn(options)) {
    signingOut = true;
    try {
      await revokeRefreshToken(refreshToken, options);
    } finally {
      signingOut = false;
    }
  }
  clearTokens();
  generation = getGeneration();
  storageRemove('localStorage', KEY_SELECTED_ORG);
  storageRemove('localStorage', KEY_REFRESH_TOKEN);
  options.onAfterClear?.();
  if (getGeneration() !== generation) return;
  const target = options.redirectTo === undefined ? '/login' : options.redirectTo;
  if (target !== null) windowNavigation.assign(target);
}

// ---- authenticated requests ------------------------------------------------------

/**
 * Fetch with the bearer token and organization of the valid tokens.  The
 * identity headers go only to the API origin, also for an absolute address.
 */
export function authFetch(path: string, init: RequestInit = {}, options: ServiceOptions = {}): Promise<Response> {
  const apiBase = resolveApiBase(options);
  const url = path.startsWith('http') ? path : joinUrl(apiBase, path);
  const headers = new Headers(init.headers);
  const tokens = getValidTokens();
  if (tokens && sameOrigin(url, apiBase)) {
    if (tokens.accessToken) headers.set('Authorization', `Bearer ${tokens.accessToken}`);
    if (tokens.orgId) headers.set('X-Enterprise-Id', tokens.orgId);
  }
  return fetch(url, { credentials: 'include', ...init, headers });
}

export async function checkProductAccess(productId: string, signal?: AbortSignal, options: ServiceOptions = {}): Promise<void> {
  const response = await authFetch(`/platform/products/${encodeURIComponent(productId)}/access`, { signal }, options);
  if (response.status === 403) throw new Error(PRODUCT_NOT_AUTHORIZED);
  if (!response.ok) throw new Error(ACCESS_CHECK_UNAVAILABLE);
  const body = (await readJson(response)) as { productId?: unknown; authorized?: unknown } | null;
  if (!body || typeof body !== 'object' || body.productId !== productId || body.authorized !== true) {
    throw new Error(ACCESS_CHECK_INVALID);
  }
}

// ---- sign-in -------------------------------------------------------------------

export interface PasswordCredentials {
  companyName: string;
  username: string;
  password: string;
}

export async function passwordLogin(credentials: PasswordCredentials, options: ServiceOptions = {}): Promise<TokenSet> {
  const generation = bumpGeneration();
  if (isMockSignIn(options)) {
    await new Promise((resolve) => setTimeout(resolve, 800));
    if (getGeneration() !== generation) throw new Error('session changed');
    return mockTokens();
  }
  let response: Response;
  try {
    response = await fetch(joinUrl(resolveApiBase(options), '/auth/headless-login'), {
      method: 'POST',
      headers: JSON_HEADERS,
      credentials: 'include',
      body: JSON.stringify({ ...credentials, productId: getProductId() }),
    });
  } catch {
    // The platform's text ("Failed to fetch") tells a user nothing.
    throw new Error(NETWORK_ERROR);
  }
  const body = await readJson(response);
  if (getGeneration() !== generation) throw new Error('session changed');
  if (!response.ok) throw new Error(messageOf(body) ?? LOGIN_FAILED_DEFAULT);
  const answer = (body ?? {}) as TokenAnswer;
  assertProductScopes(answerScopes(answer));
  return tokenSetFromAnswer(answer);
}

const ssoExchanges = new Map<string, Promise<TokenAnswer>>();

/**
 * Exchanges the one-time ticket of an SSO result, but only for a sign-in this
 * window started: the result's state must be the one its start kept (and is
 * used up).  Every call for the same ticket shares the first outcome, so a
 * page that mounts twice neither exchanges twice nor trips over its used state.
 */
export function exchangeSsoTicket(ticket: string, state: string | null, options: ServiceOptions = {}): Promise<TokenAnswer> {
  const running = ssoExchanges.get(ticket);
  if (running) return running;
  const exchange = (async () => {
    if (!consumeSsoState(state)) throw new Error(SSO_REASON_TEXTS.state_mismatch);
    const response = await fetch(joinUrl(resolveApiBase(options), '/auth/sso/exchange'), {
      method: 'POST',
      headers: JSON_HEADERS,
      credentials: 'include',
      body: JSON.stringify({ ticket, productId: getProductId() }),
    });
    const body = await readJson(response);
    if (!response.ok) throw new Error(messageOf(body) ?? `HTTP ${response.status}`);
    const answer = (body ?? {}) as TokenAnswer;
    assertProductScopes(answerScopes(answer));
    return answer;
  })();
  ssoExchanges.set(ticket, exchange);
  return exchange;
}

/** Whether storing an SSO answer would replace another signed-in user (here or in the shared session); the user is asked first. */
export async function ssoAnswerReplacesUser(answer: TokenAnswer): Promise<boolean> {
  let guard = null;
  try {
    guard = await readHostGuard(true);
  } catch {
    // the shared session shows nobody: only this console's user counts
  }
  return replacedUser(tokenSetFromAnswer(answer), guard) !== null;
}

/** Drops an SSO answer the user chose not to use: its refresh token is revoked, nothing is stored. */
export function discardSsoAnswer(answer: TokenAnswer, options: ServiceOptions = {}): Promise<void> {
  return revokeRefreshToken(answer.refresh_token ?? '', options);
}

/** Signs in with a launcher hand-off ticket; true on success, false on any refusal or error. */
export async function exchangeLauncherHandoff(ticket: string, options: ServiceOptions = {}): Promise<boolean> {
  try {
    const generation = bumpGeneration();
    let guard;
    try {
      guard = await readHostGuard(true);
    } catch {
      return false;
    }
    if (getGeneration() !== generation) return false;
    const response = await fetch(joinUrl(resolveApiBase(options), '/auth/launcher-handoff'), {
      method: 'POST',
      headers: JSON_HEADERS,
      credentials: 'include',
      body: JSON.stringify({ ticket, productId: getProductId() }),
    });
    if (!response.ok) return false;
    const answer = (await response.json()) as TokenAnswer;
    if (getGeneration() !== generation) return false;
    const expiresAt = answer.expires_at !== undefined && answer.expires_at !== null
      ? Number(answer.expires_at)
      : Date.now() + Number(answer.expires_in) * 1000;
    if (!answer.access_token || !answer.refresh_token || !answer.org_id) return false;
    if (!Number.isFinite(expiresAt) || expiresAt <= Date.now()) return false;
    const tokens: TokenSet = {
      accessToken: answer.access_token,
      refreshToken: answer.refresh_token,
      idToken: answer.id_token || '',
      expiresAt,
      orgId: answer.org_id,
      scopes: Array.isArray(answer.scopes) ? answer.scopes : [],
    };
    assertProductScopes(tokens.scopes ?? []);
    // A hand-off never replaces another signed-in user: there is nobody here to ask.
    if (replacedUser(tokens, guard) !== null) return false;
    await pushSessionToHost(tokens, guard);
    if (getGeneration() !== generation) return false;
    writeTokens(tokens);
    return true;
  } catch {
    return false;
  }
}

/** Follows the host's session events by restoring the session; answers a function that stops listening. */
export async function listenHostSessionEvents(options: ServiceOptions = {}): Promise<() => void> {
  const noop = () => undefined;
  if (!isDesktopHost()) return noop;
  const onEvent = () => {
    restoreSession(options).catch(() => false);
  };
  let stopIdentity: () => void;
  try {
    stopIdentity = await listenHost('lumora-identity-changed', onEvent);
  } catch {
    return noop;
  }
  try {
    const stopSession = await listenHost('lumora-session-changed', onEvent);
    return () => {
      stopIdentity();
      stopSession();
    };
  } catch {
    stopIdentity();
    return noop;
  }
}
