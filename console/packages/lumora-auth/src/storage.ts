/**
 * Guarded access to the web view's storages.  A storage is used only after a
 * probe write succeeds; an unavailable or full storage is skipped silently.
 */

export type StorageKind = 'localStorage' | 'sessionStorage';

export function getStorage(kind: StorageKind): Storage | null {
  try {
    const storage = (globalThis as unknown as Record<string, Storage | undefined>)[kind];
    if (!storage) return null;
    storage.setItem('__test__', '1');
    storage.removeItem('__test__');
    return storage;
  } catch {
    return null;
  }
}

export function storageGet(kind: StorageKind, key: string): string | null {
  const storage = getStorage(kind);
  if (!storage) return null;
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

export function storageSet(kind: StorageKind, key: string, value: string): void {
  const storage = getStorage(kind);
  if (!storage) return;
  try {
    storage.setItem(key, value);
  } catch {
    // full or refused: skipped
  }
}

export function storageRemove(kind: StorageKind, key: string): void {
  const storage = getStorage(kind);
  if (!storage) return;
  try {
    storage.removeItem(key);
  } catch {
    // skipped
  }
}

/** Restores a remembered value, removing the key when it was absent. */
export function storageRestore(kind: StorageKind, key: string, value: string | null): void {
  if (value === null) storageRemove(kind, key);
  else storageSet(kind, key, value);
}
