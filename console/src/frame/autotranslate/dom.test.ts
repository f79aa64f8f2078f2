import { describe, expect, it } from 'vitest';
import { zhGlossary } from './glossary';
import { DomTranslator } from './dom';
import { createTranslator } from './matcher';

/** Deterministic pseudo-random numbers. */
function prng(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1103515245 + 12345) >>> 0;
    return state / 2 ** 32;
  };
}

const TEXTS = ['Home', 'Reports', 'Route target', '已保存', 'AI 助手', 'Refresh', '共 2 项 Rows', '42', '', 'open', 'Open API', 'x.Settings'];
const ATTRS = ['title', 'aria-label', 'placeholder'];

function buildTree(doc: Document): HTMLElement {
  const root = doc.createElement('div');
  root.innerHTML = `
    <section title="Audit trail"><h2>Home</h2><p>Gross revenue <b>MTD</b></p>
      <ul><li>Alerts</li><li aria-label="Settings">Mediation</li><li>monetization:revenue:read</li></ul>
      <div translate="no"><span>Settings</span></div>
      <input placeholder="Report name"></section>`;
  return root;
}

function textNodes(root: Node): Text[] {
  const found: Text[] = [];
  const walk = (node: Node) => {
    if (node.nodeType === Node.TEXT_NODE) found.push(node as Text);
    node.childNodes.forEach(walk);
  };
  walk(root);
  return found;
}

function elementsOf(root: Element): Element[] {
  return [root, ...Array.from(root.querySelectorAll('*'))];
}

describe('DomTranslator incremental processing', () => {
  it('ends with the same DOM as reprocessing the whole subtree after every batch', () => {
    const translator = createTranslator(zhGlossary);
    const incrementalRoot = buildTree(document);
    const fullRoot = buildTree(document);
    document.body.append(incrementalRoot, fullRoot);
    const incremental = new DomTranslator(incrementalRoot, translator.translate);
    const full = new DomTranslator(fullRoot, translator.translate);
    let language = 'zh-CN';
    incremental.processAll(language);
    full.processAll(language);
    const observer = new MutationObserver(() => {});
    observer.observe(incrementalRoot, { childList: true, subtree: true, characterData: true, attributes: true });

    const random = prng(7);
    const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];

    for (let step = 0; step < 400; step += 1) {
      const action = Math.floor(random() * 6);
      // apply the same change to both trees, addressing nodes by position
      const index = random();
      const value = pick(TEXTS);
      const attribute = pick(ATTRS);
      const childTitle = pick(TEXTS);
      const apply = (root: HTMLElement) => {
        const texts = textNodes(root);
        const elements = elementsOf(root);
        const element = elements[Math.floor(index * elements.length)];
        if (action === 0 && texts.length > 0) texts[Math.floor(index * texts.length)].nodeValue = value;
        else if (action === 1) element.setAttribute(attribute, value);
        else if (action === 2) {
          const child = document.createElement('span');
          child.textContent = value;
          child.setAttribute('title', childTitle);
          element.append(child);
        } else if (action === 3 && element !== root) element.remove();
        else if (action === 4) {
          if (element.getAttribute('translate') === 'no') element.removeAttribute('translate');
          else if (element !== root) element.setAttribute('translate', 'no');
        }
      };
      const snapshotValue = random();
      apply(incrementalRoot);
      apply(fullRoot);
      if (action === 5) {
        language = snapshotValue < 0.5 ? 'en-US' : 'zh-CN';
        observer.takeRecords();
        incremental.processAll(language);
        full.processAll(language);
      } else {
        incremental.processRecords(observer.takeRecords(), language);
        full.processAll(language);
      }
      // the writes of a pass cause one more batch that changes nothing
      const echo = observer.takeRecords();
      incremental.processRecords(echo, language);
      expect(observer.takeRecords()).toEqual([]);
      expect(incrementalRoot.innerHTML).toBe(fullRoot.innerHTML);
    }
    observer.disconnect();
    incrementalRoot.remove();
    fullRoot.remove();
  });
});
