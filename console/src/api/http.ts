/**
 * The transport under every monetization operation: bearer header, JSON
 * bodies, the body read as JSON or text, and `MonetizationApiError` for any
 * answer that is not OK. No retries, no time-outs, no token refresh.
 */

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;
export type TokenGetter = () => string | null | undefined | Promise<string | null | undefined>;

export interface MonetizationApiOptions {
  apiBase: string;
  fetch?: FetchLike;
  getAccessToken?: TokenGetter;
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

export function createHttp(options: MonetizationApiOptions): Http {
  const base = options.apiBase.replace(/\/+$/, '');
  const doFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const getAccessToken = options.getAccessToken;

  async function request(method: string, path: string, body?: unknown): Promise<unknown> {
    const token = getAccessToken ? await getAccessToken() : undefined;
    const headers: Record<string, string> = {};
    const hasBody = body !== undefined;
    if (hasBody) headers['Content-Type'] = 'application/json';
    if (token) headers['Authorization'] = `Bearer ${token}`;
    const init: RequestInit = { method, headers };
    if (hasBody) init.body = JSON.stringify(body);
    const response = await doFetch(base + path, init);
    const payload = parseBody(await response.text());
    if (!response.ok) {
      throw new MonetizationApiError(chooseErrorMessage(response.status, payload), response.status, payload);
    }
    return payload;
  }

  return {
    get: (path) => request('GET', path),
    post: (path, body) => request('POST', path, body),
    patch: (path, body) => request('PATCH', path, body),
    put: (path, body) => request('PUT', path, body),
    del: (path) => request('DELETE', path),
  };
}
