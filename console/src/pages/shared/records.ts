/**
 * Reading loose records. The API client already answers with camelCase
 * members (api/casing.ts), but fields may still be missing or oddly typed;
 * these helpers read them so that such a field never throws.
 */
import { asRecord, type LooseRecord } from '../../api/casing';

export { asRecord, type LooseRecord };

/**
 * The records of a list response. The service answers lists with a JSON
 * array; an object wrapping the list in `items` is accepted too. Anything
 * else is an empty list.
 */
export function asRecordList(response: unknown): LooseRecord[] {
  const list = Array.isArray(response) ? response : asRecord(response).items;
  return Array.isArray(list) ? list.map(asRecord) : [];
}

/** A text that holds more than blanks, else undefined. */
export function nonBlankText(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}

/** The first of the values that is a non-blank text. */
export function firstNonBlank(...values: unknown[]): string | undefined {
  for (const value of values) {
    const text = nonBlankText(value);
    if (text !== undefined) return text;
  }
  return undefined;
}

/** A present value: neither missing nor the empty text. */
export function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

/** The failure's own message when it is an error object with one, else the fallback. */
export function failureMessage(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : fallback;
}
