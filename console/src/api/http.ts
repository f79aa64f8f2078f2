/**
 * The transport under every monetization operation: bearer header, JSON
 * bodies, the body read as JSON or text, and `MonetizationApiError` for any
 * answer that is not OK. A request that gets no answer at all is recognised
 * by `isBackendUnreachable`: fetch's own rejection when the connection is
 * refused or dropped, `BackendUnreachableError` after the time-out. Every
 * outcome goes to the connectivity monitor, which uses this transport's
 * cheap list read to find out when the backend is back. Single requests are
 * not retried and tokens are not refreshed here.
 */
import { connectivity, type ConnectivityMonitor } from './connectivity/monitor';

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;
export type TokenGetter = () => string | null | undefined | Promise<string | null | undefined>;

export interface MonetizationApiOptions {
  apiBase: string;
  fetch?: FetchLike;
  getAccessToken?: TokenGetter;
  /** Milliseconds before an unanswered request is given up as unreachable; 20 s unless given. */
  timeoutMs?: number;
  /** Where outcomes are reported; the console's monitor unless given, none with null. */
  connectivity?: ConnectivityMonitor | null;
}

export const DEFAULT_TIMEOUT_MS = 20_000;
export const UNREACHABLE_TEXT = '无法连接到服务';

/** The request was given up: no answer came within the time-out. */
export class BackendUnreachableError extends Error {
  constructor(options?: { cause?: unknown }) {
    super(UNREACHABLE_TEXT, options);
    this.name = 'BackendUnreachableError';
  }
}

// fetch's own rejection travels on unchanged (callers may know it); it is only noted here.
const unanswered = new WeakSet<object>();

/** The request behind this failure got no answer (a time-out, or fetch found no backend). */
export function isBackendUnreachable(error: unknown): boolean {
  return error instanceof BackendUnreachableError || (typeof error === 'object' && error !== null && unanswered.has(error));
}

export class MonetizationApiError extends Error {
  readonly status: number;
  readonly payload: unknown;
  constructor(message: string, status: number, payload: unknown) {
    super(message);
    this.name = 'MonetizationApiError';
    this.status = status;
    this.payload = payload;
  }
}

export interface ListOptions {
  limit?: number;
}

type QueryValue = string | number | boolean | null | undefined;

/** `?limit=N` for the plain lists; absent, zero or otherwise falsy limits leave the path bare. */
export function withLimit(path: string, options?: ListOptions | null): string {
  const limit = options?.limit;
  return limit ? `${path}?limit=${encodeURIComponent(String(limit))}` : path;
}

/**
 * Form-encoded query from ordered pairs.  A pair is kept when its value is
 * truthy, or always when it is marked as required (third element true).
 */
export function withQuery(path: string, pairs: Array<[string, QueryValue] | [string, QueryValue, true]>): string {
  const params = new URLSearchParams();
  for (const [key, value, always] of pairs) {
    if (always) params.append(key, value == null ? '' : String(value));
    else if (value) params.append(key, String(value));
  }
  const text = params.toString();
  return text ? `${path}?${text}` : path;
}

/** A path argument as a URL component. */
export function enc(value: string | number): string {
  return encodeURIComponent(String(value));
}

/** Picks the message of a failed response: a JSON `message`, else non-blank text, else a fixed text. */
export function chooseErrorMessage(status: number, payload: unknown): string {
  if (payload && typeof payload === 'object' && !Array.isArray(payload)) {
    const message = (payload as Record<string, unknown>).message;
    if (typeof message === 'string') return message;
  }
  if (typeof payload === 'string' && payload.trim() !== '') return payload;
  return `Monetization API request failed with HTTP ${status}`;
}

function parseBody(text: string): unknown {
  if (text === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/** The five verbs the area modules build their operations from; each resolves to the body as read. */
export interface Http {
  get(path: string): Promise<unknown>;
  post(path: string, body?: unknown): Promise<unknown>;
  patch(path: string, body: unknown): Promise<unknown>;
  put(path: string, body: unknown): Promise<unknown>;
  del(path: string): Promise<unknown>;
}

/** The list the console checks reachability with: small, and readable by every signed-in view. */
export const PROBE_PATH = '/monetization/networks';

export function createHttp(options: MonetizationApiOptions): Http {
  const base = options.apiBase.replace(/\/+$/, '');
  const doFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const getAccessToken = options.getAccessToken;
  const timeoutMs = options.timeoutMs ?? DEFAULT_TIMEOUT_MS;
  const monitor = options.connectivity === undefined ? connectivity : options.connectivity;

  /** The answer, or `BackendUnreachableError` when there is none; the body is read under the same time-out. */
  async function exchange(url: string, init: RequestInit): Promise<{ response: Response; text: string }> {
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, timeoutMs);
    try {
      const response = await doFetch(url, { ...init, signal: controller.signal });
      const text = await response.text();
      return { response, text };
    } catch (failure) {
      // fetch rejects only when there is no answer (a TypeError), or when aborted.
      if (timedOut) throw new BackendUnreachableError({ cause: failure });
      if (failure instanceof TypeError) unanswered.add(failure);
      throw failure;
    } finally {
      clearTimeout(timer);
    }
  }

  async function request(method: string, path: string, body?: unknown): Promise<unknown> {
    const token = getAccessToken ? await getAccessToken() : undefined;
    const headers: Record<string, string> = {};
    const hasBody = body !== undefined;
    if (hasBody) headers['Content-Type'] = 'application/json';
    if (token) headers['Authorization'] = `Bearer ${token}`;
    const init: RequestInit = { method, headers };
    if (hasBody) init.body = JSON.stringify(body);
    let answer: { response: Response; text: string };
    try {
      answer = await exchange(base + path, init);
    } catch (failure) {
      if (isBackendUnreachable(failure)) monitor?.unreachable();
      throw failure;
    }
    const { response, text } = answer;
    monitor?.answered(response.status);
    const payload = parseBody(text);
    if (!response.ok) {
      throw new MonetizationApiError(chooseErrorMessage(response.status, payload), response.status, payload);
    }
    return payload;
  }

  monitor?.setProbe(() => request('GET', PROBE_PATH));

  return {
    get: (path) => request('GET', path),
    post: (path, body) => request('POST', path, body),
    patch: (path, body) => request('PATCH', path, body),
    put: (path, body) => request('PUT', path, body),
    del: (path) => request('DELETE', path),
  };
}
