/**
 * Glossary translation of English interface texts.
 *
 * Rule: for the language "zh-CN", up to three passes; in each pass every
 * entry, longest key first (table order among equal lengths), replaces every
 * occurrence of its key that is not directly preceded or followed by an ASCII
 * letter, digit, "_" or "."; keys match literally and case-sensitively. A pass
 * that changes nothing, or leaves no Latin letter, ends the work. Scope names
 * ("domain:resource:action") and texts without Latin letters stay as they are.
 *
 * The compiled form below gives exactly the same output as applying that rule
 * with one regular expression per key (see reference.ts), but it orders the
 * table once, scans with indexOf instead of building expressions, and
 * remembers every result by source text.
 */

export type GlossaryEntry = readonly [english: string, chinese: string];

export const ZH_CN = 'zh-CN';
export const MAX_PASSES = 3;

export const SCOPE_NAME = /^[a-z][a-z0-9-]*:[a-z][a-z0-9-]*:[a-z][a-z0-9-]*$/;
export const LATIN_LETTER = /[A-Za-z]/;
export const CJK_CHARACTER = /[\u3400-\u9fff]/;

/** Longest key first; equal lengths keep table order (Array.prototype.sort is stable). */
export function orderGlossary(entries: readonly GlossaryEntry[]): GlossaryEntry[] {
  return [...entries].sort((a, b) => b[0].length - a[0].length);
}

/** Characters that glue a key to its neighbour: ASCII letters, digits, "_" and ".". */
function isWordCode(code: number): boolean {
  return (
    (code >= 97 && code <= 122) || // a-z
    (code >= 65 && code <= 90) || // A-Z
    (code >= 48 && code <= 57) || // 0-9
    code === 95 || // _
    code === 46 // .
  );
}

/** Replaces every free-standing occurrence of `key`; returns the same string when none. */
function replaceFreeStanding(text: string, key: string, replacement: string): string {
  let at = text.indexOf(key);
  if (at < 0) return text;
  const keyLength = key.length;
  let out = '';
  let copied = 0;
  while (at >= 0) {
    const end = at + keyLength;
    const freeBefore = at === 0 || !isWordCode(text.charCodeAt(at - 1));
    const freeAfter = end >= text.length || !isWordCode(text.charCodeAt(end));
    if (freeBefore && freeAfter) {
      out += text.slice(copied, at) + replacement;
      copied = end;
      at = text.indexOf(key, end);
    } else {
      at = text.indexOf(key, at + 1);
    }
  }
  return copied === 0 ? text : out + text.slice(copied);
}

export interface Translator {
  /** The text as shown in `language`. */
  translate(text: string, language: string): string;
  /** Forget remembered results (the glossary itself stays compiled). */
  clearMemo(): void;
  readonly memoSize: number;
}

export interface TranslatorOptions {
  /** Remembered results before the memory is emptied; bounds memory on data-heavy pages. */
  memoLimit?: number;
}

export function createTranslator(entries: readonly GlossaryEntry[], options: TranslatorOptions = {}): Translator {
  const ordered = orderGlossary(entries);
  const keys = ordered.map((entry) => entry[0]);
  const values = ordered.map((entry) => entry[1]);
  const count = ordered.length;
  const memoLimit = options.memoLimit ?? 20_000;
  const memo = new Map<string, string>();

  const runPasses = (source: string): string => {
    let current = source;
    for (let pass = 0; pass < MAX_PASSES; pass += 1) {
      const before = current;
      for (let index = 0; index < count; index += 1) {
        current = replaceFreeStanding(current, keys[index], values[index]);
      }
      if (current === before || !LATIN_LETTER.test(current)) break;
    }
    return current;
  };

  return {
    translate(text, language) {
      if (language !== ZH_CN) return text;
      const known = memo.get(text);
      if (known !== undefined) return known;
      const result = !LATIN_LETTER.test(text) || SCOPE_NAME.test(text.trim()) ? text : runPasses(text);
      if (memo.size >= memoLimit) memo.clear();
      memo.set(text, result);
      return result;
    },
    clearMemo() {
      memo.clear();
    },
    get memoSize() {
      return memo.size;
    },
  };
}
