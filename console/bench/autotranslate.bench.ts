// @vitest-environment jsdom
/**
 * Auto-translation cost on a cockpit-sized page: the compiled translator with
 * incremental DOM processing against the plain rule (one regular expression
 * per key built on every call, whole subtree walked on every batch).
 *
 *   cd console && npx vitest bench --run bench/autotranslate.bench.ts
 */
import { bench, describe } from 'vitest';
import { zhGlossary } from '../src/frame/autotranslate/glossary';
import { createTranslator } from '../src/frame/autotranslate/matcher';
import { DomTranslator } from '../src/frame/autotranslate/dom';
import { referenceProcessSubtree, referenceTranslate } from '../src/frame/autotranslate/reference';

const keys = zhGlossary.map(([key]) => key).filter((key) => !key.includes('\t'));

/** Roughly the home cockpit: KPI cards, queues, flows, tables and a few long notes. */
function buildCockpit(): HTMLElement {
  const root = document.createElement('div');
  let k = 0;
  const nextKey = () => keys[(k += 7) % keys.length];
  for (let card = 0; card < 24; card += 1) {
    const section = document.createElement('section');
    section.setAttribute('aria-label', nextKey());
    const title = document.createElement('h3');
    title.textContent = nextKey();
    section.append(title);
    for (let row = 0; row < 12; row += 1) {
      const line = document.createElement('div');
      line.setAttribute('title', row % 3 === 0 ? nextKey() : `${row}`);
      const label = document.createElement('span');
      label.textContent = row % 4 === 0 ? `${nextKey()} · ${nextKey()}` : nextKey();
      const value = document.createElement('span');
      value.textContent = row % 2 === 0 ? `$${(row * 1234.5).toFixed(2)}` : `${row * 7}%`;
      const note = document.createElement('small');
      note.textContent = row % 5 === 0 ? '本期还有待确认事项' : 'vs previous period';
      line.append(label, value, note);
      section.append(line);
    }
    root.append(section);
  }
  return root;
}

const template = buildCockpit();
const sourceTexts = (() => {
  const found = new Set<string>();
  const walker = document.createTreeWalker(template, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) found.add(node.nodeValue ?? '');
  return [...found];
})();

const compiled = createTranslator(zhGlossary);
const plainTranslate = (text: string, language: string) => referenceTranslate(zhGlossary, text, language);

describe(`translate ${sourceTexts.length} distinct cockpit texts`, () => {
  bench('plain rule (expressions built per call)', () => {
    for (const text of sourceTexts) plainTranslate(text, 'zh-CN');
  }, { iterations: 5, time: 0 });

  bench('compiled, memory emptied each round', () => {
    compiled.clearMemo();
    for (const text of sourceTexts) compiled.translate(text, 'zh-CN');
  });

  bench('compiled, remembered results', () => {
    for (const text of sourceTexts) compiled.translate(text, 'zh-CN');
  });
});

describe('first pass over a fresh cockpit DOM', () => {
  bench('plain: walk everything, plain rule', () => {
    const root = template.cloneNode(true) as HTMLElement;
    referenceProcessSubtree(root, 'zh-CN', plainTranslate, { texts: new WeakMap(), attributes: new WeakMap() });
  }, { iterations: 3, time: 0 });

  bench('optimised: DomTranslator, compiled and remembered', () => {
    const root = template.cloneNode(true) as HTMLElement;
    new DomTranslator(root, compiled.translate).processAll('zh-CN');
  });
});

describe('a mutation batch that changes 10 texts on a translated cockpit', () => {
  const plainRoot = template.cloneNode(true) as HTMLElement;
  const plainMemory = { texts: new WeakMap<Node, string>(), attributes: new WeakMap<Element, Map<string, string>>() };
  referenceProcessSubtree(plainRoot, 'zh-CN', plainTranslate, plainMemory);
  const fastRoot = template.cloneNode(true) as HTMLElement;
  document.body.append(fastRoot);
  const fast = new DomTranslator(fastRoot, compiled.translate);
  fast.processAll('zh-CN');
  const observer = new MutationObserver(() => {});
  observer.observe(fastRoot, { childList: true, subtree: true, characterData: true, attributes: true });
  const labelsOf = (root: HTMLElement) => Array.from(root.querySelectorAll('section > div > span:first-child'));
  let round = 0;
  const touch = (root: HTMLElement) => {
    const labels = labelsOf(root);
    round += 1;
    for (let i = 0; i < 10; i += 1) labels[(round * 31 + i * 17) % labels.length].textContent = keys[(round * 13 + i) % keys.length];
  };

  bench('plain: reprocess the whole subtree', () => {
    touch(plainRoot);
    referenceProcessSubtree(plainRoot, 'zh-CN', plainTranslate, plainMemory);
  }, { iterations: 3, time: 0 });

  bench('optimised: process only what the batch touched', () => {
    touch(fastRoot);
    fast.processRecords(observer.takeRecords(), 'zh-CN');
    observer.takeRecords();
  });
});
