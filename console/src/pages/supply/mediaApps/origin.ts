/** Origins of the headless SDK's allow-list: lower-case scheme://host[:port], nothing else. */

export const EXAMPLE_ORIGIN = 'https://shop.example.com';

/**
 * The origin of an absolute http or https address, or null. The URL parser
 * lower-cases scheme and host, drops a default port and brackets IPv6 hosts.
 */
export function normalizeOrigin(text: string): string | null {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (url.hostname === '') return null;
  return `${url.protocol}//${url.host}`.toLowerCase();
}

/** The list with `origin` appended unless it is already there. */
export function addOrigin(list: readonly string[], origin: string): string[] {
  return list.includes(origin) ? [...list] : [...list, origin];
}

export function removeOrigin(list: readonly string[], origin: string): string[] {
  return list.filter((item) => item !== origin);
}

/** Whether an edited list differs from the saved one, element by element in order. */
export function originsChanged(saved: readonly string[], edited: readonly string[]): boolean {
  return saved.length !== edited.length || saved.some((origin, index) => origin !== edited[index]);
}

export const INVALID_ORIGIN = `请输入合法来源,如 ${EXAMPLE_ORIGIN}`;
