/** Who the frame greets: the name on the avatar and its initial. */

export interface UserRecordLike {
  displayName?: string | null;
  username?: string | null;
  email?: string | null;
}

const FALLBACK_NAME = '用户';

function present(value: string | null | undefined): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

function mailbox(email: string | null | undefined): string | null {
  if (!present(email)) return null;
  const at = email.indexOf('@');
  const local = at < 0 ? email : email.slice(0, at);
  return present(local) ? local : null;
}

/**
 * The record's display name, else the signed-in user's user name, else the
 * part of an e-mail address before "@" (record first), else "用户".
 */
export function userDisplayName(record?: UserRecordLike | null, user?: UserRecordLike | null): string {
  if (present(record?.displayName)) return record.displayName;
  if (present(user?.username)) return user.username;
  return mailbox(record?.email) ?? mailbox(user?.email) ?? FALLBACK_NAME;
}

/** The first character of the name in upper case (whole code point). */
export function userInitial(name: string): string {
  const first = Array.from(name.trim())[0] ?? FALLBACK_NAME[0];
  return first.toUpperCase();
}
