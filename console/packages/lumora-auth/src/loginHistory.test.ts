import { beforeEach, describe, expect, it } from 'vitest';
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

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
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

  it('gives nothing for altered bytes', async () => {
    await savePassword('Acme', 'alice', 'secret');
    const data = stored();
    const bytes = Uint8Array.from(atob(data.savedPasswords['Acme::alice']), (c) => c.charCodeAt(0));
    bytes[bytes.length - 1] ^= 0x01;
    data.savedPasswords['Acme::alice'] = btoa(String.fromCharCode(...bytes));
    localStorage.setItem('lumora_login_history', JSON.stringify(data));
    await expect(loadPassword('Acme', 'alice')).resolves.toBeNull();
  });

  it('loses the passwords with the key after a restart; the next save makes a new key', async () => {
    await savePassword('Acme', 'alice', 'secret');
    const firstKey = sessionStorage.getItem('lumora_enc_key');
    sessionStorage.clear(); // a new window session
    await expect(loadPassword('Acme', 'alice')).resolves.toBeNull();
    await savePassword('Acme', 'bob', 'other');
    expect(sessionStorage.getItem('lumora_enc_key')).not.toBe(firstKey);
    await expect(loadPassword('Acme', 'bob')).resolves.toBe('other');
    await expect(loadPassword('Acme', 'alice')).resolves.toBeNull();
  });

  it('stores nothing for a blank user name or empty password; clearing drops history and key', async () => {
    await savePassword('Acme', '  ', 'x');
    await savePassword('Acme', 'alice', '');
    expect(localStorage.getItem('lumora_login_history')).toBeNull();
    await savePassword('Acme', 'alice', 'x');
    clearHistory();
    expect(localStorage.getItem('lumora_login_history')).toBeNull();
    expect(sessionStorage.getItem('lumora_enc_key')).toBeNull();
  });
});
