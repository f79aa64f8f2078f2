/**
 * Keeps the English texts of a DOM subtree shown in the active language.
 *
 * Every text node and each of the four text attributes remembers its source
 * text (the English the page put there) in a weak map, so the translation can
 * be undone when the language switches back and the memories vanish with the
 * nodes. Subtrees marked translate="no", nested translation wrappers (they
 * look after themselves) and the raw text of script, style, template and
 * textarea elements are left alone.
 */
import { CJK_CHARACTER, LATIN_LETTER, ZH_CN } from './matcher';

export const TRANSLATED_ATTRIBUTES = ['aria-label', 'title', 'placeholder', 'emptyContent'] as const;

/** The attribute names as a mutation observer sees them in HTML (lower case) and as written. */
export const OBSERVED_ATTRIBUTES = [...new Set([...TRANSLATED_ATTRIBUTES, ...TRANSLATED_ATTRIBUTES.map((a) => a.toLowerCase()), 'translate'])];

/** Marks the element of a translation wrapper so an outer wrapper skips it. */
export const WRAPPER_ATTRIBUTE = 'data-auto-translate';

const RAW_TEXT_ELEMENTS = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'TEXTAREA', 'NOSCRIPT']);

interface Memory {
  /** The page's own text. */
  source: string;
  /** What the node showed after it was last processed. */
  shown: string;
}

type TranslateFn = (text: string, language: string) => string;

function worthProcessing(value: string): boolean {
  return value.trim() !== '' && (LATIN_LETTER.test(value) || CJK_CHARACTER.test(value));
}

function optedOut(element: Element): boolean {
  const flag = element.getAttribute('translate');
  return flag !== null && flag.trim().toLowerCase() === 'no';
}

export class DomTranslator {
  private readonly texts = new WeakMap<Text, Memory>();
  private readonly attributes = new WeakMap<Element, Map<string, Memory>>();

  constructor(
    private readonly root: Element,
    private readonly translate: TranslateFn,
  ) {}

  /** Elements whose own attributes and descendants this translator never touches. */
  private excludes(element: Element): boolean {
    if (optedOut(element)) return true;
    return element !== this.root && element.hasAttribute(WRAPPER_ATTRIBUTE);
  }

  /** Whether `node` is inside the root and outside every excluded subtree. */
  private reachable(node: Node): boolean {
    for (let current: Node | null = node; current; current = current.parentNode) {
      if (current.nodeType === Node.ELEMENT_NODE) {
        const element = current as Element;
        if (this.excludes(element)) return false;
        if (element !== node && RAW_TEXT_ELEMENTS.has(element.tagName) && node.nodeType === Node.TEXT_NODE) return false;
      }
      if (current === this.root) return true;
    }
    return false;
  }

  /** Collects text nodes and elements under `start` (inclusive), skipping excluded subtrees. */
  private collect(start: Node, texts: Text[], elements: Element[]): void {
    const stack: Node[] = [start];
    while (stack.length > 0) {
      const node = stack.pop()!;
      if (node.nodeType === Node.TEXT_NODE) {
        texts.push(node as Text);
        continue;
      }
      if (node.nodeType !== Node.ELEMENT_NODE) continue;
      const element = node as Element;
      if (this.excludes(element)) continue;
      elements.push(element);
      if (RAW_TEXT_ELEMENTS.has(element.tagName)) continue;
      // push in reverse so nodes come out in document order
      for (let child = element.lastChild; child; child = child.previousSibling) stack.push(child);
    }
  }

  /** Processes the whole subtree: every text node, then every element's attributes. */
  processAll(language: string): void {
    if (this.excludes(this.root)) return;
    const texts: Text[] = [];
    const elements: Element[] = [];
    this.collect(this.root, texts, elements);
    for (const text of texts) this.processText(text, language);
    for (const element of elements) this.processAttributes(element, language);
  }

  /**
   * Processes what a batch of mutations touched. Everything else already shows
   * what processing would produce, so this gives the same DOM as processAll.
   */
  processRecords(records: readonly MutationRecord[], language: string): void {
    const texts = new Set<Text>();
    const elements = new Set<Element>();
    const attributeHits = new Map<Element, Set<string>>();
    const addSubtree = (node: Node) => {
      if (!this.reachable(node)) return;
      const foundTexts: Text[] = [];
      const foundElements: Element[] = [];
      this.collect(node, foundTexts, foundElements);
      for (const text of foundTexts) texts.add(text);
      for (const element of foundElements) elements.add(element);
    };
    for (const record of records) {
      if (record.type === 'childList') {
        record.addedNodes.forEach(addSubtree);
      } else if (record.type === 'characterData') {
        if (record.target.nodeType === Node.TEXT_NODE && this.reachable(record.target)) texts.add(record.target as Text);
      } else if (record.type === 'attributes') {
        const element = record.target as Element;
        if (record.attributeName === 'translate') {
          addSubtree(element);
        } else if (record.attributeName && this.reachable(element)) {
          let names = attributeHits.get(element);
          if (!names) attributeHits.set(element, (names = new Set()));
          names.add(record.attributeName);
        }
      }
    }
    for (const text of texts) this.processText(text, language);
    for (const element of elements) this.processAttributes(element, language);
    for (const [element, names] of attributeHits) {
      if (elements.has(element)) continue;
      for (const name of TRANSLATED_ATTRIBUTES) {
        if (names.has(name) || names.has(name.toLowerCase())) this.processAttribute(element, name, language);
      }
    }
  }

  private processText(node: Text, language: string): void {
    const value = node.nodeValue ?? '';
    if (!worthProcessing(value)) return;
    const next = this.settle(this.texts.get(node), value, language, (memory) => this.texts.set(node, memory));
    if (next !== value) node.nodeValue = next;
  }

  private processAttributes(element: Element, language: string): void {
    for (const name of TRANSLATED_ATTRIBUTES) this.processAttribute(element, name, language);
  }

  private processAttribute(element: Element, name: string, language: string): void {
    const value = element.getAttribute(name);
    if (value === null || !worthProcessing(value)) return;
    let memories = this.attributes.get(element);
    const next = this.settle(memories?.get(name), value, language, (memory) => {
      if (!memories) this.attributes.set(element, (memories = new Map()));
      memories.set(name, memory);
    });
    if (next !== value) element.setAttribute(name, next);
  }

  /**
   * The value a node or attribute should show, updating its memory.
   * A value other than the one last shown was put there by the page and
   * becomes the new source text, whatever its script.
   */
  private settle(memory: Memory | undefined, value: string, language: string, remember: (memory: Memory) => void): string {
    if (language === ZH_CN) {
      if (!memory) {
        memory = { source: value, shown: value };
        remember(memory);
      } else if (value !== memory.shown) {
        memory.source = value;
      }
      memory.shown = this.translate(memory.source, language);
      return memory.shown;
    }
    if (!memory) return value;
    if (value === memory.shown && value !== memory.source) {
      memory.shown = memory.source;
      return memory.source;
    }
    memory.source = value;
    memory.shown = value;
    return value;
  }
}
