/** Finding named objects (apps, ad units, campaigns, …) across what the caller may see. */
import { asRecord, camelCaseKeys } from './casing';
import { createHttp, withQuery, type Http, type MonetizationApiOptions } from './http';

export const SEARCH_KINDS = ['app', 'ad_unit', 'ad_space', 'campaign', 'creative', 'withdrawal', 'api_key', 'webhook'] as const;

export type SearchKind = (typeof SEARCH_KINDS)[number];

export interface SearchHit {
  kind: SearchKind;
  id: string;
  name: string;
  detail: string;
}

/** The most hits one search asks for. */
export const SEARCH_LIMIT_MAX = 50;

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

/**
 * The hits of a search answer. A hit of a kind this console does not know, or
 * without an id, is left out rather than shown as something it cannot open.
 */
export function searchHits(response: unknown): SearchHit[] {
  const items = asRecord(camelCaseKeys(response)).items;
  if (!Array.isArray(items)) return [];
  const hits: SearchHit[] = [];
  for (const item of items) {
    const record = asRecord(item);
    const kind = record.kind;
    const id = text(record.id);
    if (typeof kind !== 'string' || !(SEARCH_KINDS as readonly string[]).includes(kind) || id === '') continue;
    hits.push({ kind: kind as SearchKind, id, name: text(record.name) || id, detail: text(record.detail) });
  }
  return hits;
}

export function searchOperations(http: Http) {
  return {
    /** Named objects matching `query` by name or id; an empty query asks nothing. */
    searchObjects: async (query: string, limit = 8): Promise<SearchHit[]> => {
      const q = query.trim();
      if (q === '') return [];
      const n = Math.min(Math.max(1, Math.floor(limit)), SEARCH_LIMIT_MAX);
      return searchHits(await http.get(withQuery('/monetization/search', [['q', q], ['limit', n]])));
    },
  };
}

export type SearchClient = ReturnType<typeof searchOperations>;

/** The search on its own, for the frame, which has no page API. */
export function createSearchClient(options: MonetizationApiOptions): SearchClient {
  return searchOperations(createHttp(options));
}
