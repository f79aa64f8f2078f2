import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, makeJwt } from './testing/fixtures';
import { getUser, hasAnyScope } from './identity';
import {
  clearTokens,
  getAccessToken,
  getDisplayName,
  getScopes,
  getValidTokens,
  isAuthenticated,
  onTokensChanged,
  onUserChanged,
  readTokens,
  storeTokens,
} from './tokenStore';
import type { TokenSet } from './types';

const NOW = Date.now();

function tokens(overrides: Partial<TokenSet> = {}, claims: Record<string, unknown> = { sub: 'u1' }): TokenSet {
  return {
    accessToken: makeJwt(claims),
    refreshToken: 'r1',
    idToken: '',
    expiresAt: NOW + 3600_000,
    orgId: 'org-1',
    scopes: ['monetization:revenue:read'],
    ...overrides,
  };
}

beforeEach(() => {
  FakeHost.uninstall();
  clearTokens();
  sessionStorage.clear();
  localStorage.clear();
});
afterEach(() => FakeHost.uninstall());

describe('expiry windows', () => {
  it.each([
    ['10 s after expiry', -10_000, true, false],
    ['30 s after expiry', -30_000, false, false],
    ['a minute before expiry', 60_000, true, true],
  ])('%s', async (_label, offset, valid, authenticated) => {
    await storeTokens(tokens({ expiresAt: Date.now() + offset }));
    expect(getValidTokens() !== null).toBe(valid);
    expect(getAccessToken() !== null).toBe(valid);
    expect(isAuthenticated()).toBe(authenticated);
  });

  it('reads a corrupt record as no tokens', () => {
    sessionStorage.setItem('lumora_tokens', '{not json');
    expect(readTokens()).toBeNull();
    sessionStorage.setItem('lumora_tokens', '"text"');
    expect(readTokens()).toBeNull();
  });
});

describe('scopes', () => {
  it.each<[string, Partial<TokenSet>, Record<string, unknown>, string[]]>([
    ['the record list wins', { scopes: ['a:b:c'] }, { sub: 'u', scopes: ['x:y:z'] }, ['a:b:c']],
    ['the scopes claim', { scopes: undefined }, { sub: 'u', scopes: ['x:y:z', 'p:q:r'] }, ['x:y:z', 'p:q:r']],
    ['the scope claim split on spaces', { scopes: undefined }, { sub: 'u', scope: ' x:y:z  p:q:r ' }, ['x:y:z', 'p:q:r']],
    ['nothing', { scopes: undefined }, { sub: 'u' }, []],
  ])('%s', async (_label, overrides, claims, expected) => {
    const set = tokens(overrides, claims);
    if (overrides.scopes === undefined) delete set.scopes;
    await storeTokens(set);
    expect(getScopes()).toEqual(expected);
  });

  it('answers hasAnyScope from the valid tokens only', async () => {
    expect(hasAnyScope('monetization:revenue:read')).toBe(false);
    await storeTokens(tokens());
    expect(hasAnyScope('platform:monetization:read', 'monetization:revenue:read')).toBe(true);
    expect(hasAnyScope(['platform:monetization:read'])).toBe(false);
    await storeTokens(tokens({ scopes: [] }));
    expect(hasAnyScope('monetization:revenue:read')).toBe(false);
  });
});

describe('storage entries and identity', () => {
  it('writes the entries and the display name, and clears them all', async () => {
    await storeTokens(tokens(), 'Acme · alice');
    expect(localStorage.getItem('refresh_token')).toBe('r1');
    expect(localStorage.getItem('session_user_key')).toBe('u1:org-1');
    expect(localStorage.getItem('selected_org_id')).toBe('org-1');
    expect(getDisplayName()).toBe('Acme · alice');
    expect(getUser()).toEqual({ name: 'Acme · alice', username: 'alice' });
    await storeTokens(tokens(), 'alice@example.com');
    expect(getUser()).toEqual({ name: 'alice@example.com', username: 'alice@example.com' });
    clearTokens();
    expect(readTokens()).toBeNull();
    expect(getUser()).toBeNull();
    expect(getDisplayName()).toBe('用户');
    for (const key of ['refresh_token', 'session_user_key', 'selected_org_id', 'lumora_display_name']) {
      expect(localStorage.getItem(key)).toBeNull();
    }
  });

  it('keeps working when storage is unavailable', async () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    await expect(storeTokens(tokens())).resolves.toBeUndefined();
    expect(readTokens()).toBeNull();
    setItem.mockRestore();
  });
});

describe('listeners', () => {
  it('notifies user listeners only when the user key changes, and logs throwing listeners', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const seenTokens: Array<TokenSet | null> = [];
    const users: Array<[string | null, string | null]> = [];
    const stops = [
      onTokensChanged(() => {
        throw new Error('boom');
      }),
      onTokensChanged((t) => seenTokens.push(t)),
      onUserChanged((next, prev) => users.push([next, prev])),
    ];
    await storeTokens(tokens());
    await storeTokens(tokens({ refreshToken: 'r2' })); // same user, refreshed
    await storeTokens(tokens({ orgId: 'org-2' })); // other organization
    await storeTokens(tokens({}, { sub: 'u2' }));
    clearTokens();
    stops.forEach((stop) => stop());
    expect(seenTokens).toHaveLength(5);
    expect(seenTokens[4]).toBeNull();
    expect(users).toEqual([
      ['u1:org-1', null],
      ['u1:org-2', 'u1:org-1'],
      ['u2:org-1', 'u1:org-2'],
      [null, 'u2:org-1'],
    ]);
    expect(errors).toHaveBeenCalledWith('[auth] onTokensChanged handler error:', expect.any(Error));
  });
});

describe('storeTokens with the desktop host', () => {
  it('pushes unguarded and resolves when the host has the tokens', async () => {
    const host = new FakeHost().install();
    await storeTokens(tokens());
    const write = host.calls.find((c) => c.name === 'write_session_credential');
    expect(write?.args).toMatchObject({ userKey: 'u1:org-1', orgId: 'org-1', idToken: null, updatedBy: 'localhost' });
    expect(write?.args).not.toHaveProperty('expectedSession');
    expect(host.record?.accessToken).toBe(readTokens()?.accessToken);
  });

  it('rolls back to the previous tokens and display name when the push fails', async () => {
    const host = new FakeHost().install();
    await storeTokens(tokens(), 'Acme · alice');
    const before = readTokens();
    host.failures.set('write_session_credential', ['session io: disk full']);
    const heard: Array<TokenSet | null> = [];
    const stop = onTokensChanged((t) => heard.push(t));
    await expect(storeTokens(tokens({}, { sub: 'u2' }), 'Other · bob')).rejects.toThrow('session io: disk full');
    stop();
    expect(readTokens()).toEqual(before);
    expect(getDisplayName()).toBe('Acme · alice');
    expect(localStorage.getItem('session_user_key')).toBe('u1:org-1');
    expect(heard.at(-1)).toEqual(before);
  });

  it('rolls back to nothing (keeping a remembered refresh token) when there were no tokens', async () => {
    const host = new FakeHost().install();
    localStorage.setItem('refresh_token', 'remembered');
    host.failures.set('write_session_credential', ['session io: denied']);
    await expect(storeTokens(tokens())).rejects.toThrow('session io: denied');
    expect(readTokens()).toBeNull();
    expect(localStorage.getItem('refresh_token')).toBe('remembered');
    expect(localStorage.getItem('session_user_key')).toBeNull();
  });
});
