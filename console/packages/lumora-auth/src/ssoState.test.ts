import { beforeEach, describe, expect, it } from 'vitest';
import { beginSsoState, consumeSsoState, KEY_SSO_STATE } from './ssoState';

beforeEach(() => sessionStorage.clear());

describe('SSO state', () => {
  it('draws a fresh URL-safe state per start and keeps only the latest', () => {
    const first = beginSsoState();
    const second = beginSsoState();
    expect(first).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(second).not.toBe(first);
    expect(sessionStorage.getItem(KEY_SSO_STATE)).toBe(second);
    expect(consumeSsoState(first)).toBe(false);
    expect(consumeSsoState(second)).toBe(true);
  });

  it('accepts the matching state once', () => {
    const state = beginSsoState();
    expect(consumeSsoState(state)).toBe(true);
    expect(consumeSsoState(state)).toBe(false);
  });

  it.each([
    ['no state', null],
    ['an empty state', ''],
    ['another state', 'x'.repeat(43)],
    ['the state with a suffix', 'SUFFIX'],
  ])('refuses %s and keeps the pending one for the real result', (_label, received) => {
    const state = beginSsoState();
    expect(consumeSsoState(received === 'SUFFIX' ? `${state}x` : received)).toBe(false);
    expect(consumeSsoState(state)).toBe(true);
  });

  it('refuses every result when no sign-in was started in this window', () => {
    expect(consumeSsoState('x'.repeat(43))).toBe(false);
  });
});
