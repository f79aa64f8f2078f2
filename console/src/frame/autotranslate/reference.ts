/**
 * The translation rule written the plain way: one regular expression per key,
 * built on every call, nothing remembered. Kept as the yardstick the compiled
 * translator is checked and measured against; production code does not use it.
 */
import { LATIN_LETTER, MAX_PASSES, SCOPE_NAME, ZH_CN, orderGlossary, type GlossaryEntry } from './matcher';

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export function referenceTranslate(entries: readonly GlossaryEntry[], text: string, language: string): string {
  if (language !== ZH_CN) return text;
  if (SCOPE_NAME.test(text.trim())) return text;
  if (!LATIN_LETTER.test(text)) return text;
  const ordered = orderGlossary(entries);
  let current = text;
  for (let pass = 0; pass < MAX_PASSES; pass += 1) {
    const before = current;
    for (const [english, chinese] of ordered) {
      const pattern = new RegExp(`(?<![A-Za-z0-9_.])${escapeRegExp(english)}(?![A-Za-z0-9_.])`, 'g');
      current = current.replace(pattern, () => chinese);
    }
    if (current === before || !LATIN_LETTER.test(current)) break;
  }
  return current;
}

/**
 * Whole-subtree processing the plain way (TreeWalker over every text node,
 * then the four attributes of every element), with the same memories and
 * rules as the DOM translator. Used to measure the incremental translator.
 */
export function referenceProcessSubtree(
  root: Element,
  language: string,
  translate: (text: string, language: string) => string,
  memory: { texts: WeakMap<Node, string>; attributes: WeakMap<Element, Map<string, string>> },
): void {
  const CJK = /[\u3400-\u9fff]/;
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node as Text);
  const handle = (value: string, remembered: string | undefined, remember: (src: string) => void, write: (v: string) => void) => {
    if (value.trim() === '' || (!LATIN_LETTER.test(value) && !CJK.test(value))) return;
    if (language === ZH_CN) {
      let source = remembered;
      if (source === undefined || (value !== translate(source, language) && !CJK.test(value))) {
        source = value;
        remember(source);
      }
      const out = translate(source, language);
      if (out !== value) write(out);
    } else if (remembered !== undefined && remembered !== value) {
      write(remembered);
    }
  };
  for (const node of texts) {
    handle(node.nodeValue ?? '', memory.texts.get(node), (src) => memory.texts.set(node, src), (v) => (node.nodeValue = v));
  }
  const elements = [root, ...Array.from(root.querySelectorAll('*'))];
  for (const element of elements) {
    for (const name of ['aria-label', 'title', 'placeholder', 'emptyContent']) {
      const value = element.getAttribute(name);
      if (value === null) continue;
      let map = memory.attributes.get(element);
      handle(
        value,
        map?.get(name),
        (src) => {
          if (!map) {
            map = new Map();
            memory.attributes.set(element, map);
          }
          map.set(name, src);
        },
        (v) => element.setAttribute(name, v),
      );
    }
  }
}
