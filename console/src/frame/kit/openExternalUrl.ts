/**
 * Opens a web address outside the console: inside the desktop host through
 * its `shell_open` command (the system browser), in a browser in a new tab
 * that cannot reach back to the console. Only absolute https addresses are
 * opened; anything else is refused with a clear message.
 */
import { callHost, isDesktopHost } from 'lumora-auth';

export const EXTERNAL_URL_REFUSED = '只能打开以 https:// 开头的完整网址';

/** Blanks, control characters and backslashes never belong in an address handed to the system. */
function hasUnsafeCharacters(text: string): boolean {
  for (const ch of text) {
    const code = ch.codePointAt(0) ?? 0;
    if (code <= 0x20 || code === 0x7f || ch === '\\' || /\s/u.test(ch)) return true;
  }
  return false;
}

/** The address as it will be opened, or null when it is not an absolute https address with a host. */
export function checkedExternalUrl(url: unknown): string | null {
  if (typeof url !== 'string' || url === '' || hasUnsafeCharacters(url)) return null;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== 'https:' || parsed.hostname === '') return null;
  return parsed.href;
}

export async function openExternalUrl(url: string): Promise<void> {
  const checked = checkedExternalUrl(url);
  if (checked === null) throw new Error(EXTERNAL_URL_REFUSED);
  if (isDesktopHost()) {
    await callHost('shell_open', { url: checked });
    return;
  }
  window.open(checked, '_blank', 'noopener,noreferrer');
}
