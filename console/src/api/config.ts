type EnvRecord = Record<string, string | undefined>;
const env: EnvRecord = ((import.meta as unknown as { env?: EnvRecord }).env ?? {}) as EnvRecord;

/** Origin + "/api/v1" of the backend service; chosen at build time. */
export const API_BASE: string = env.VITE_LUMORA_API_BASE || 'http://127.0.0.1:8787/api/v1';

/** The service origin (the API base without its trailing "/api/v1"), for the shell transport. */
export const API_ORIGIN: string = API_BASE.replace(/\/api\/v1\/?$/, '');
