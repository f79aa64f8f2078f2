/** Settings of the sign-in layer shared by every module of this package. */

type EnvRecord = Record<string, string | boolean | undefined>;

export const DEFAULT_API_BASE = 'http://127.0.0.1:8787/api/v1';
export const DEFAULT_API_BASE_ENV = 'VITE_LUMORA_API_BASE';

/** Options of every operation that talks to the service. */
export interface ServiceOptions {
  /** Explicit API base address (origin + "/api/v1"). */
  apiBase?: string;
  /** Name of the build-time variable holding the API base address. */
  apiBaseEnv?: string;
  /**
   * Name of the build-time switch that turns on the mock sign-in.  Honoured
   * only in development builds: a release build never signs in without the
   * service, whatever the switch says.
   */
  mockEnv?: string;
}

/** Where build-time settings come from; replaceable so tests can play a release build. */
export const buildEnvSource = {
  read(): EnvRecord {
    return ((import.meta as unknown as { env?: EnvRecord }).env ?? {}) as EnvRecord;
  },
};

function buildEnv(): EnvRecord {
  return buildEnvSource.read();
}

export function resolveApiBase(options?: ServiceOptions): string {
  if (options?.apiBase) return options.apiBase;
  const value = buildEnv()[options?.apiBaseEnv ?? DEFAULT_API_BASE_ENV];
  return typeof value === 'string' && value ? value : DEFAULT_API_BASE;
}

/** Joins an API base and a path with exactly one "/". */
export function joinUrl(base: string, path: string): string {
  return `${base.replace(/\/+$/, '')}/${path.replace(/^\/+/, '')}`;
}

export function isMockSignIn(options?: ServiceOptions): boolean {
  const env = buildEnv();
  if (env.DEV !== true || env.PROD === true || !options?.mockEnv) return false;
  return env[options.mockEnv] === 'true';
}

let productId = '';

export function setProductId(id: string): void {
  productId = id;
}

export function getProductId(): string {
  return productId;
}

export const PRODUCT_NOT_AUTHORIZED = '当前账号未获授权使用此应用，请联系管理员单独授权。';

/** Sign-in answers must carry a scope that grants this product. */
export function assertProductScopes(scopes: readonly string[], product: string = productId): void {
  if (!product || product === 'launcher') return;
  if (scopes.includes('platform:admin') || scopes.includes(`launcher:${product}:read`)) return;
  throw new Error(PRODUCT_NOT_AUTHORIZED);
}

/** Whether a URL goes to the origin of the API base; identity headers go nowhere else. */
export function sameOrigin(url: string, base: string): boolean {
  try {
    return new URL(url).origin === new URL(base).origin;
  } catch {
    return false;
  }
}
