/**
 * What the palette's text finds among the pages and the page's actions: the
 * Chinese title, its pinyin initials, or the English key. Pure, so the rules
 * are checked by a table of queries.
 */
import { pinyinInitials } from './pinyin';

export interface PalettePage {
  path: string;
  /** The title the rail shows. */
  title: string;
  /** The English key ("report", "adUnits"). */
  key: string;
  /** The rail group's title, a weaker way to find the group's pages. */
  group?: string;
}

export interface Searchable {
  title: string;
  key?: string;
  group?: string;
}

/** Lowercase, without spaces, hyphens or underscores: "Ad-Units" and "adunits" are one key. */
function fold(text: string): string {
  return text.toLowerCase().replace(/[\s_-]+/g, '');
}

function graded(haystack: string, needle: string, equal: number, prefix: number, inside: number): number {
  if (haystack === '' || needle === '') return 0;
  if (haystack === needle) return equal;
  if (haystack.startsWith(needle)) return prefix;
  return haystack.includes(needle) ? inside : 0;
}

/**
 * How well `query` names the entry; 0 is no match. A title beats initials,
 * which beat the English key; the group title comes last.
 */
export function matchScore(query: string, entry: Searchable): number {
  const q = fold(query);
  if (q === '') return 1;
  const title = fold(entry.title);
  const ascii = /^[a-z0-9]+$/.test(q);
  return Math.max(
    graded(title, q, 100, 90, 80),
    ascii ? graded(pinyinInitials(entry.title), q, 75, 70, 50) : 0,
    ascii && entry.key ? graded(fold(entry.key), q, 65, 60, 45) : 0,
    entry.group ? graded(fold(entry.group), q, 30, 30, 20) : 0,
  );
}

/** The entries `query` finds, best first; equally good ones keep their order. An empty query finds all. */
export function rankEntries<T extends Searchable>(query: string, entries: readonly T[]): T[] {
  return entries
    .map((entry, index) => ({ entry, index, score: matchScore(query, entry) }))
    .filter((row) => row.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((row) => row.entry);
}
