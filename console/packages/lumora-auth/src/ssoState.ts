/**
 * Binds an SSO result to a sign-in that this window started: every start
 * draws a fresh random state, keeps it in session storage and sends it through
 * the identity provider; a result is exchanged only when it brings the same
 * state back, and each state is good for one result.
 */
import { storageGet, storageRemove, storageSet } from './storage';

export const KEY_SSO_STATE = 'lumora_sso_state';
const STATE_BYTES = 32;
const STATE_FORMAT = /^[A-Za-z0-9_-]{32,128}$/;

function base64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** Starts an SSO sign-in: a new state (43 characters of A-Z, a-z, 0-9, "-" and "_") replaces any earlier one. */
export function beginSsoState(): string {
  const state = base64Url(crypto.getRandomValues(new Uint8Array(STATE_BYTES)));
  storageSet('sessionStorage', KEY_SSO_STATE, state);
  return state;
}

/**
 * Whether a result's state is the one this window's sign-in is waiting for.
 * A match uses the state up; a mismatch leaves it for the real result.
 */
export function consumeSsoState(received: string | null | undefined): boolean {
  const expected = storageGet('sessionStorage', KEY_SSO_STATE);
  if (!expected || !received || !STATE_FORMAT.test(received) || received !== expected) return false;
  storageRemove('sessionStorage', KEY_SSO_STATE);
  return true;
}
