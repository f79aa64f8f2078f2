/** The ops pages' form-check helpers: building the result and reading loose answers. */
import type { FormCheck } from '../../frame/format';

export function checked<T>(messages: string[], body: () => T): FormCheck<T> {
  return messages.length > 0 ? { ok: false, messages } : { ok: true, body: body() };
}

/** A loose answer's elements as records (anything but a list is no elements; a non-object element is an empty record). */
export function recordsOf(list: unknown): Record<string, unknown>[] {
  if (!Array.isArray(list)) return [];
  return list.map((item) => (item !== null && typeof item === 'object' && !Array.isArray(item) ? (item as Record<string, unknown>) : {}));
}

/** The non-blank text entries of a list member; anything else is no entries. */
export function textEntries(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string' && entry.trim() !== '') : [];
}

/** The first of the values that is a non-blank text. */
export function textOf(...values: unknown[]): string | undefined {
  for (const value of values) if (typeof value === 'string' && value.trim() !== '') return value;
  return undefined;
}

/** A flag that counts as set when missing: absent (or null) means true, otherwise its truth value. */
export function flagOf(...values: unknown[]): boolean {
  for (const value of values) if (value !== undefined && value !== null) return Boolean(value);
  return true;
}
