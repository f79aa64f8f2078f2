/**
 * The device's sign-in history: recently used companies with their user names,
 * and optionally saved passwords, encrypted with AES-GCM under a
 * non-extractable key kept apart from them (passwordKeyVault).
 */
import { passwordKeyVault } from './passwordKeyVault';
import { storageGet, storageRemove, storageSet } from './storage';

export const KEY_LOGIN_HISTORY = 'lumora_login_history';
/** Where earlier versions kept the key's raw bytes; read once to carry old entries over, then removed. */
export const KEY_ENC_KEY = 'lumora_enc_key';
const MAX_RECORDS = 10;
const IV_BYTES = 12;

export interface HistoryRecord {
  company: string;
  username: string;
}

interface HistoryData {
  records: HistoryRecord[];
  savedPasswords: Record<string, string>;
}

function readHistory(): HistoryData {
  const empty: HistoryData = { records: [], savedPasswords: {} };
  const text = storageGet('localStorage', KEY_LOGIN_HISTORY);
  if (!text) return empty;
  try {
    const value = JSON.parse(text) as Partial<HistoryData> | null;
    if (!value || typeof value !== 'object') return empty;
    const records = Array.isArray(value.records)
      ? value.records.filter(
          (r): r is HistoryRecord => !!r && typeof r === 'object' && typeof r.company === 'string' && typeof r.username === 'string',
        )
      : [];
    const savedPasswords: Record<string, string> = {};
    if (value.savedPasswords && typeof value.savedPasswords === 'object' && !Array.isArray(value.savedPasswords)) {
      for (const [key, entry] of Object.entries(value.savedPasswords)) {
        if (typeof entry === 'string') savedPasswords[key] = entry;
      }
    }
    return { records, savedPasswords };
  } catch {
    return empty;
  }
}

function writeHistory(data: HistoryData): void {
  storageSet('localStorage', KEY_LOGIN_HISTORY, JSON.stringify(data));
}

const passwordKey = (company: string, username: string) => `${company}::${username}`;

export function listHistoryCompanies(): string[] {
  return readHistory().records.map((r) => r.company);
}

export function getHistoryUsername(company: string): string | null {
  return readHistory().records.find((r) => r.company === company)?.username ?? null;
}

export function addHistory(company: string, username: string): void {
  if (!company.trim() || !username.trim()) return;
  const data = readHistory();
  data.records = [{ company, username }, ...data.records.filter((r) => r.company !== company)].slice(0, MAX_RECORDS);
  writeHistory(data);
}

export function removeHistoryCompany(company: string): void {
  const data = readHistory();
  data.records = data.records.filter((r) => r.company !== company);
  const prefix = `${company}::`;
  for (const key of Object.keys(data.savedPasswords)) {
    if (key.startsWith(prefix)) delete data.savedPasswords[key];
  }
  writeHistory(data);
}

export function clearHistory(): void {
  storageRemove('localStorage', KEY_LOGIN_HISTORY);
  storageRemove('sessionStorage', KEY_ENC_KEY);
  passwordKeyVault.vault.remove().catch(() => undefined);
}

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function encrypt(key: CryptoKey, password: string): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const cipher = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(password)));
  const packed = new Uint8Array(IV_BYTES + cipher.length);
  packed.set(iv, 0);
  packed.set(cipher, IV_BYTES);
  return toBase64(packed);
}

async function decrypt(key: CryptoKey, entry: string): Promise<string> {
  const packed = fromBase64(entry);
  const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: packed.slice(0, IV_BYTES) }, key, packed.slice(IV_BYTES));
  return new TextDecoder().decode(plain);
}

/** Entries under a key stored the old way (raw, in session storage), decrypted to carry them over; unreadable ones are left out. */
async function legacyPasswords(entries: Record<string, string>): Promise<Record<string, string>> {
  const raw = storageGet('sessionStorage', KEY_ENC_KEY);
  const plain: Record<string, string> = {};
  if (!raw) return plain;
  try {
    const key = await crypto.subtle.importKey('raw', fromBase64(raw), { name: 'AES-GCM' }, false, ['decrypt']);
    for (const [name, entry] of Object.entries(entries)) {
      try {
        plain[name] = await decrypt(key, entry);
      } catch {
        // unreadable: dropped with the rest
      }
    }
  } catch {
    // an unusable old key carries nothing over
  }
  return plain;
}

let creating: Promise<CryptoKey> | null = null;

/**
 * Makes the vault's first key.  Entries saved before it can never be read
 * with it: those still readable under an old session key are re-encrypted,
 * every other one is dropped.
 */
function createKey(): Promise<CryptoKey> {
  creating ??= (async () => {
    const candidate = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const key = await passwordKeyVault.vault.keep(candidate);
    if (key === candidate) {
      const carried = await legacyPasswords(readHistory().savedPasswords);
      const savedPasswords: Record<string, string> = {};
      for (const [name, password] of Object.entries(carried)) savedPasswords[name] = await encrypt(key, password);
      writeHistory({ ...readHistory(), savedPasswords });
    }
    storageRemove('sessionStorage', KEY_ENC_KEY);
    return key;
  })().finally(() => {
    creating = null;
  });
  return creating;
}

async function encryptionKey(): Promise<CryptoKey> {
  return (await passwordKeyVault.vault.read()) ?? createKey();
}

export async function savePassword(company: string, username: string, password: string): Promise<void> {
  try {
    if (!company.trim() || !username.trim() || !password) return;
    const key = await encryptionKey();
    const entry = await encrypt(key, password);
    const data = readHistory();
    data.savedPasswords[passwordKey(company, username)] = entry;
    writeHistory(data);
  } catch {
    // saving a password is a convenience; failures stay silent
  }
}

/**
 * The saved password, or null.  An entry that cannot be decrypted (its key is
 * gone, or its bytes were altered) is dropped; a vault that cannot be reached
 * right now drops nothing.
 */
export async function loadPassword(company: string, username: string): Promise<string | null> {
  const name = passwordKey(company, username);
  if (!readHistory().savedPasswords[name]) return null;
  let key: CryptoKey;
  try {
    key = await encryptionKey();
  } catch {
    return null;
  }
  const entry = readHistory().savedPasswords[name];
  if (!entry) return null;
  try {
    return await decrypt(key, entry);
  } catch {
    const data = readHistory();
    if (data.savedPasswords[name] === entry) {
      delete data.savedPasswords[name];
      writeHistory(data);
    }
    return null;
  }
}

export function deletePassword(company: string, username: string): void {
  const data = readHistory();
  delete data.savedPasswords[passwordKey(company, username)];
  writeHistory(data);
}

/** The store the login screen uses for saved passwords unless it is given another one. */
export interface PasswordStore {
  load(company: string, username: string): Promise<string | null>;
  save(company: string, username: string, password: string): Promise<void>;
  clear(company: string, username: string): void | Promise<void>;
}

export const encryptedPasswordStore: PasswordStore = {
  load: loadPassword,
  save: savePassword,
  clear: deletePassword,
};
