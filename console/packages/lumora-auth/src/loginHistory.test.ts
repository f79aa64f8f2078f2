import { beforeEach, describe, expect, it } from 'vitest';
import { passwordKeyVault } from './passwordKeyVault';
import { MemoryVault } from './testing/fixtures';
import {
  addHistory,
  clearHistory,
  deletePassword,
  getHistoryUsername,
  listHistoryCompanies,
  loadPassword,
  removeHistoryCompany,
  savePassword,
} from './loginHistory';

let vault: MemoryVault;

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  vault = new MemoryVault();
  passwordKeyVault.vault = vault;
});

const stored = () => JSON.parse(localStorage.getItem('lumora_login_history') ?? '{}');

describe('history records', () => {
  it('keeps ten companies, most recent first, one record per company', () => {
    for (let i = 1; i <= 11; i++) addHistory(`co${i}`, `user${i}`);
    expect(listHistoryCompanies()).toEqual(['co11', 'co10', 'co9', 'co8', 'co7', 'co6', 'co5', 'co4', 'co3', 'co2']);
    addHistory('co5', 'newname');
    expect(listHistoryCompanies().slice(0, 2)).toEqual(['co5', 'co11']);
    expect(listHistoryCompanies()).toHaveLength(10);
    expect(getHistoryUsername('co5')).toBe('newname');
    expect(getHistoryUsername('co1')).toBeNull();
  });

  it('ignores blank entries and reads a broken entry as empty', () => {
    addHistory('  ', 'x');
    addHistory('co', ' ');
    expect(listHistoryCompanies()).toEqual([]);
    localStorage.setItem('lumora_login_history', '{"records": 5, "savedPasswords": []}');
    expect(listHistoryCompanies()).toEqual([]);
    localStorage.setItem('lumora_login_history', 'garbage');
    addHistory('co', 'u');
    expect(listHistoryCompanies()).toEqual(['co']);
  });
});

describe('saved passwords', () => {
  it('round-trips a password encrypted, never in the clear', async () => {
    await savePassword('Acme', 'alice', 'pässwörd 1');
    const entry = stored().savedPasswords['Acme::alice'];
    expect(typeof entry).toBe('string');
    const plainBytes = String.fromCharCode(...new TextEncoder().encode('pässwörd 1'));
    expect(atob(entry)).not.toContain(plainBytes);
    expect(atob(entry).length).toBe(12 + 'pässwörd 1'.length + 2 + 16); // IV + UTF-8 bytes + tag
    await expect(loadPassword('Acme', 'alice')).resolves.toBe('pässwörd 1');
    await expect(loadPassword('Acme', 'bob')).resolves.toBeNull();
    deletePassword('Acme', 'alice');
    await expect(loadPassword('Acme', 'alice')).resolves.toBeNull();
  });

  it('forgets every password of a removed company but keeps a company that only shares the prefix', async () => {
    addHistory('Acme', 'alice');
    addHistory('Acme Corp', 'carol');
    await savePassword('Acme', 'alice', 'a');
    await savePassword('Acme', 'bob', 'b');
    await savePassword('Acme Corp', 'carol', 'c');
    removeHistoryCompany('Acme');
    expect(listHistoryCompanies()).toEqual(['Acme Corp']);
    expect(Object.keys(stored().savedPasswords)).toEqual(['Acme Corp::carol']);
    await expect(loadPassword('Acme Corp', 'carol')).resolves.toBe('c');
  });

  it('keeps the key non-extractable in the vault, never in web storage, and one key for concurrent saves', async () => {
    await Promise.all([savePassword('Acme', 'alice', 'a'), savePassword('Acme', 'bob', 'b')]);
    expect(vault.key?.extractable).toBe(false);
    expect(sessionStorage.length).toBe(0);
    expect(Object.keys(localStorage)).toEqual(['lumora_login_history']);
    sessionStorage.clear(); // a restart keeps what the user saved
    await expect(loadPassword('Acme', 'alice')).resolves.toBe('a');
    await expect(loadPassword('Acme', 'bob')).resolves.toBe('b');
  });

  it('drops an entry whose bytes were altered, and leaves the others', async () => {
    await savePassword('Acme', 'alice', 'secret');
    await savePassword('Acme', 'bob', 'other');
    const data = stored();
    const bytes = Uint8Array.from(atob(data.savedPasswords['Acme::alice']), (c) => c.charCodeAt(0));
    bytes[bytes.length - 1] ^= 0x01;
    data.savedPasswords['Acme::alice'] = btoa(String.fromCharCode(...bytes));
    localStorage.setItem('lumora_login_history', JSON.stringify(data));
    await expect(loadPassword('Acme', 'alice')).resolves.toBeNull();
    expect(Object.keys(stored().savedPasswords)).toEqual(['Acme::bob']);
    await expect(loadPassword('Acme', 'bob')).resolves.toBe('other');
  });

  it('drops every entry once its key is gone; the next save makes a new key', async () => {
    await savePassword('Acme', 'alice', 'secret');
    const firstKey = vault.key;
    vault.key = null; // site data cleared, or another browser profile
    await expect(loadPassword('Acme', 'alice')).resolves.toBeNull();
    expect(stored().savedPasswords).toEqual({});
    await savePassword('Acme', 'bob', 'other');
    expect(vault.key).not.toBe(firstKey);
    await expect(loadPassword('Acme', 'bob')).resolves.toBe('other');
  });

  it('drops nothing while the vault cannot be reached', async () => {
    await savePassword('Acme', 'alice', 'secret');
    vault.broken = true;
    await expect(loadPassword('Acme', 'alice')).resolves.toBeNull();
    vault.broken = false;
    await expect(loadPassword('Acme', 'alice')).resolves.toBe('secret');
  });

  it('carries passwords saved under an old session-storage key over, then removes that key', async () => {
    const oldKey = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, true, ['encrypt', 'decrypt']);
    const raw = new Uint8Array(await crypto.subtle.exportKey('raw', oldKey));
    const iv = new Uint8Array(12);
    const cipher = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, oldKey, new TextEncoder().encode('kept')));
    const entry = btoa(String.fromCharCode(...iv, ...cipher));
    sessionStorage.setItem('lumora_enc_key', btoa(String.fromCharCode(...raw)));
    localStorage.setItem('lumora_login_history', JSON.stringify({ records: [], savedPasswords: { 'Acme::alice': entry, 'Acme::bob': 'garbage' } }));
    await expect(loadPassword('Acme', 'alice')).resolves.toBe('kept');
    expect(sessionStorage.getItem('lumora_enc_key')).toBeNull();
    expect(Object.keys(stored().savedPasswords)).toEqual(['Acme::alice']);
    expect(stored().savedPasswords['Acme::alice']).not.toBe(entry);
  });

  it('stores nothing for a blank user name or empty password; clearing drops history and key', async () => {
    await savePassword('Acme', '  ', 'x');
    await savePassword('Acme', 'alice', '');
    expect(localStorage.getItem('lumora_login_history')).toBeNull();
    await savePassword('Acme', 'alice', 'x');
    clearHistory();
    expect(localStorage.getItem('lumora_login_history')).toBeNull();
    await expect(vault.read()).resolves.toBeNull();
  });
});
