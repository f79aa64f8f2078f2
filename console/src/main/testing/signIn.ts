// Test helpers: a signed-in user in the browser storage and a console configuration
// pointed at a loopback backend.
import { clearTokens, storeTokens } from 'lumora-auth';
import { createApiClient } from 'lumora-shell';
import { makeJwt, startBackend, type TestBackend } from '../../../packages/lumora-auth/src/testing/fixtures';
import type { ConsoleConfig } from '../config';

export async function signInForTest(scopes: string[], name = 'Acme · alice'): Promise<void> {
  const accessToken = makeJwt({ sub: 'alice', org_id: 'org-1', scopes, exp: Math.floor(Date.now() / 1000) + 3600 });
  await storeTokens(
    { accessToken, refreshToken: 'refresh-1', idToken: '', expiresAt: Date.now() + 3_600_000, orgId: 'org-1', scopes },
    name,
  );
}

export function signOutForTest(): void {
  clearTokens();
}

/** A loopback backend answering the frame's own requests, and a config for it. */
export async function startFrameBackend(): Promise<{ backend: TestBackend; config: ConsoleConfig }> {
  const backend = await startBackend();
  backend.routes.set('GET /users/me', () => ({ status: 200, body: { displayName: 'Alice Chen', email: 'alice@example.com', avatarUrl: null } }));
  backend.routes.set('GET /notifications/unread-count', () => ({ status: 200, body: { count: 0 } }));
  backend.routes.set('GET /notifications', () => ({ status: 200, body: { data: [], total: 0, unread: 0 } }));
  backend.routes.set('GET /platform/products/monetization/access', () => ({ status: 200, body: { productId: 'monetization', authorized: true } }));
  const config: ConsoleConfig = {
    apiBase: backend.apiBase,
    apiOrigin: backend.origin,
    request: createApiClient({ baseUrl: backend.origin, tokenProvider: async () => null }),
  };
  return { backend, config };
}
