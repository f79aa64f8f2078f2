/**
 * Reading loose backend records. The service may answer with camelCase or
 * snake_case members and may leave fields out; pages read every record
 * through these helpers so that a missing or oddly typed field never throws.
 */

export type LooseRecord = Record<string, unknown>;

/** A plain object as a record; anything else (null, arrays, texts) as an empty one. */
export function asRecord(value: unknown): LooseRecord {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as LooseRecord) : {};
}

/**
 * The records of a list response. The service answers lists with a JSON
 * array; an object wrapping the list in `items` is accepted too. Anything
 * else is an empty list.
 */
export function asRecordList(response: unknown): LooseRecord[] {
  const list = Array.isArray(response) ? response : asRecord(response).items;
  return Array.isArray(list) ? list.map(asRecord) : [];
}

/** The camelCase member when it is present, else its snake_case twin. */
export function pick(record: LooseRecord, camel: string, snake: string): unknown {
  const first = record[camel];
  return first === undefined || first === null ? record[snake] : first;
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
