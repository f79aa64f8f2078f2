/** What a page's form check returns: the request body, or the messages in check order. */
export type FormCheck<T> = { ok: true; body: T } | { ok: false; messages: string[] };

/** The message the page shows for a refused form: the first one, or the form's fallback. */
export function firstMessage(messages: readonly string[], fallback: string): string {
  return messages.find((message) => message.trim() !== '') ?? fallback;
}
