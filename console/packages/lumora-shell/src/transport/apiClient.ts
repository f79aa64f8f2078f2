/**
 * The shell transport: used by the frame for the current user, the avatar and
 * notifications.  Paths are relative to origin + "/api/v1".
 */

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;
type MaybePromise<T> = T | Promise<T>;

export interface ApiClientOptions {
  /** The service origin (no "/api/v1"). */
  baseUrl?: string;
  tokenProvider: () => Promise<string | null | undefined>;
  orgIdProvider?: () => MaybePromise<string | null | undefined>;
  fetch?: FetchLike;
}

export const DEFAULT_API_ORIGIN = 'http://127.0.0.1:8787';

/** Error of the shell transport: "API <status> <path>: <text or status text>". */
export class ApiRequestError extends Error {
  readonly status: number;
  readonly responseBody: unknown;
  constructor(message: string, status: number, responseBody: unknown) {
    super(message);
    this.status = status;
    this.responseBody = responseBody;
  }
}

/** Drops a trailing "/api/v1" or "/api/v1/" from an API base address. */
export function apiOriginFromBase(apiBase: string): string {
  return apiBase.replace(/\/api\/v1\/?$/, '');
}

function originOf(address: string): string | null {
  try {
    return new URL(address).origin;
  } catch {
    return null;
  }
}

/**
 * Whether a request URL goes to the service origin.  Credentials (bearer token,
 * organization header) are only ever attached to such requests, so an absolute
 * address handed in by a caller cannot carry them to another host.
 */
export function isApiOrigin(url: string, apiOrigin: string): boolean {
  const target = originOf(url);
  const own = originOf(apiOrigin);
  return target !== null && own !== null && target === own;
}

export type ApiRequest = <T = unknown>(path: string, init?: RequestInit) => Promise<T>;

export function createApiClient(options: ApiClientOptions): ApiRequest {
  const origin = (options.baseUrl ?? DEFAULT_API_ORIGIN).replace(/\/$/, '');
  const doFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));

  return async function request<T = unknown>(path: string, init: RequestInit = {}): Promise<T> {
    const url = path.startsWith('http') ? path : `${origin}/api/v1${path}`;
    const headers = new Headers(init.headers);
    if (isApiOrigin(url, origin)) {
      let token: string | null | undefined;
      try {
        token = await options.tokenProvider();
      } catch {
        token = undefined;
      }
      if (token) headers.set('Authorization', `Bearer ${token}`);
      if (options.orgIdProvider) {
        let orgId: string | null | undefined;
        try {
          orgId = await options.orgIdProvider();
        } catch {
          orgId = undefined;
        }
        if (orgId) headers.set('X-Enterprise-Id', orgId);
      }
    }
    const body = init.body;
    if (body != null && !(typeof FormData !== 'undefined' && body instanceof FormData) && !headers.has('Content-Type')) {
      headers.set('Content-Type', 'application/json');
    }
    const response = await doFetch(url, { ...init, headers, credentials: 'include' });
    if (!response.ok) {
      let text: string;
      try {
        text = await response.text();
      } catch {
        text = '';
      }
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch {
        parsed = undefined;
      }
      throw new ApiRequestError(`API ${response.status} ${path}: ${text || response.statusText}`, response.status, parsed);
    }
    if (response.status === 204) return undefined as T;
    return (await response.json()) as T;
  };
}
