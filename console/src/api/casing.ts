/**
 * One casing for every record the backend sends. Answers mix `total_spend`
 * and `availableAmount`; the area modules pass each answer through here once
 * so that pages only ever read camelCase members.
 *
 * Some members hold maps whose keys are data, not field names: report rows
 * keyed by column keys such as `gross_revenue`, an audit entry's `detail`,
 * a credential schema, free-form metadata. Their values are named in `keep`
 * and pass through untouched (the member's own name is still normalised).
 */

export type LooseRecord = Record<string, unknown>;

export interface CasingRules {
  /** camelCase member names whose values pass through as they are. */
  keep?: readonly string[];
  /** camelCase member names whose snake_case twin wins when both are present. */
  snakeFirst?: readonly string[];
}

const SNAKE_KEY = /^[a-z][a-z0-9]*(_[a-z0-9]+)+$/;

/** `total_spend` -> `totalSpend`; names that are not plain snake_case stay as they are. */
export function camelKey(key: string): string {
  return SNAKE_KEY.test(key) ? key.replace(/_([a-z0-9])/g, (_match, ch: string) => ch.toUpperCase()) : key;
}

export function isPlainRecord(value: unknown): value is LooseRecord {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

const absent = (value: unknown) => value === undefined || value === null;

/**
 * A value with every record's members in camelCase, at any depth. When a
 * record carries both twins, the camelCase one wins unless it is missing or
 * null (or the name is listed in `snakeFirst`).
 */
export function camelCaseKeys(value: unknown, rules: CasingRules = {}): unknown {
  if (Array.isArray(value)) return value.map((item) => camelCaseKeys(item, rules));
  if (!isPlainRecord(value)) return value;
  const keep = rules.keep ?? [];
  const snakeFirst = rules.snakeFirst ?? [];
  const out: LooseRecord = {};
  const convert = (name: string, member: unknown) => (keep.includes(name) ? member : camelCaseKeys(member, rules));
  const entries = Object.entries(value);
  // camelCase (and other non-snake) names first, so they win over their snake twins
  for (const [key, member] of entries) {
    if (camelKey(key) === key) out[key] = convert(key, member);
  }
  for (const [key, member] of entries) {
    const name = camelKey(key);
    if (name === key) continue;
    if (absent(out[name]) || (snakeFirst.includes(name) && !absent(member))) out[name] = convert(name, member);
  }
  return out;
}

/** A plain object as a record; anything else (null, arrays, texts) as an empty one. */
export function asRecord(value: unknown): LooseRecord {
  return isPlainRecord(value) ? value : {};
}

/**
 * The records of a list answer, normalised. Lists come as a JSON array; an
 * object wrapping the list in `items` is accepted too. Anything else is an
 * empty list, and an entry that is no record reads as an empty record.
 */
export function recordList<T>(response: unknown, rules?: CasingRules): T[] {
  const list = Array.isArray(response) ? response : asRecord(response).items;
  return Array.isArray(list) ? list.map((item) => asRecord(camelCaseKeys(item, rules)) as T) : [];
}

/** A record answer, normalised; anything that is no record reads as an empty one. */
export function oneRecord<T>(response: unknown, rules?: CasingRules): T {
  return asRecord(camelCaseKeys(response, rules)) as T;
}

/** A record answer, normalised, or undefined when the service sent none (204, null or no record). */
export function maybeRecord<T>(response: unknown, rules?: CasingRules): T | undefined {
  return isPlainRecord(response) ? (camelCaseKeys(response, rules) as T) : undefined;
}
