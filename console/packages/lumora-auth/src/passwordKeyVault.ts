/**
 * Where the key that protects saved passwords lives: a non-extractable AES-GCM
 * CryptoKey kept in IndexedDB.  The browser stores the key object itself, so
 * its bytes never reach script-readable storage and cannot be exported.
 */

export interface KeyVault {
  /** The stored key, or null when there is none.  Rejects when the vault cannot be used. */
  read(): Promise<CryptoKey | null>;
  /** Stores the candidate unless a key is already stored; answers the key that is stored now. */
  keep(candidate: CryptoKey): Promise<CryptoKey>;
  remove(): Promise<void>;
}

const DB_NAME = 'lumora_keys';
const STORE = 'keys';
const KEY_ID = 'lumora_enc_key';

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

function openDatabase(): Promise<IDBDatabase> {
  if (typeof indexedDB === 'undefined') return Promise.reject(new Error('IndexedDB is not available'));
  const request = indexedDB.open(DB_NAME, 1);
  request.onupgradeneeded = () => request.result.createObjectStore(STORE);
  return requestResult(request);
}

async function withStore<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T>): Promise<T> {
  const db = await openDatabase();
  try {
    const transaction = db.transaction(STORE, mode);
    const done = new Promise<void>((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error ?? new Error('IndexedDB transaction failed'));
      transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB transaction aborted'));
    });
    const result = await work(transaction.objectStore(STORE));
    await done;
    return result;
  } finally {
    db.close();
  }
}

const asKey = (value: unknown): CryptoKey | null => (value instanceof CryptoKey ? value : null);

export const indexedDbKeyVault: KeyVault = {
  read: () => withStore('readonly', async (store) => asKey(await requestResult(store.get(KEY_ID)))),
  keep: (candidate) =>
    withStore('readwrite', async (store) => {
      // Read and write in one transaction: two windows saving at once end up with one key.
      const existing = asKey(await requestResult(store.get(KEY_ID)));
      if (existing) return existing;
      await requestResult(store.put(candidate, KEY_ID));
      return candidate;
    }),
  remove: () => withStore('readwrite', async (store) => void (await requestResult(store.delete(KEY_ID)))),
};

/** The vault the login history uses; replaceable so unit tests can run without IndexedDB. */
export const passwordKeyVault: { vault: KeyVault } = { vault: indexedDbKeyVault };
