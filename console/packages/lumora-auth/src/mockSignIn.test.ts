import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildEnvSource, isMockSignIn, setProductId } from './config';
import { passwordLogin } from './session';
import { clearTokens } from './tokenStore';

beforeEach(() => {
  clearTokens();
  setProductId('monetization');
});
afterEach(() => vi.restoreAllMocks());

function playBuild(env: Record<string, string | boolean>) {
  vi.spyOn(buildEnvSource, 'read').mockReturnValue(env);
}

describe('development mock sign-in', () => {
  it('is on only in a development build whose switch is "true"', () => {
    playBuild({ VITE_LUMORA_MOCK_AUTH: 'true', DEV: true, PROD: false });
    expect(isMockSignIn({ mockEnv: 'VITE_LUMORA_MOCK_AUTH' })).toBe(true);
    expect(isMockSignIn({})).toBe(false);
    playBuild({ VITE_LUMORA_MOCK_AUTH: '1', DEV: true, PROD: false });
    expect(isMockSignIn({ mockEnv: 'VITE_LUMORA_MOCK_AUTH' })).toBe(false);
  });

  it('can never be on in a release build', async () => {
    playBuild({ VITE_LUMORA_MOCK_AUTH: 'true', DEV: false, PROD: true });
    expect(isMockSignIn({ mockEnv: 'VITE_LUMORA_MOCK_AUTH' })).toBe(false);
    // A release build asks the service, which is not there: the sign-in fails instead of answering fixed tokens.
    await expect(
      passwordLogin({ companyName: 'a', username: 'b', password: 'c' }, { mockEnv: 'VITE_LUMORA_MOCK_AUTH', apiBase: 'http://127.0.0.1:9/api/v1' }),
    ).rejects.toThrow();
  });

  it('answers fixed tokens for organization org-mock after 800 ms in development', async () => {
    playBuild({ VITE_LUMORA_MOCK_AUTH: 'true', DEV: true, PROD: false });
    vi.useFakeTimers();
    const signIn = passwordLogin({ companyName: 'a', username: 'b', password: 'c' }, { mockEnv: 'VITE_LUMORA_MOCK_AUTH' });
    await vi.advanceTimersByTimeAsync(800);
    const tokens = await signIn;
    vi.useRealTimers();
    expect(tokens.orgId).toBe('org-mock');
    expect(tokens.expiresAt - Date.now()).toBeGreaterThan(23 * 3600 * 1000);
  });
});
