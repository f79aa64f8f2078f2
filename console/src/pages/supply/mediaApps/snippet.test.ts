import { describe, expect, it } from 'vitest';
import { escapeHtmlAttribute, escapeJsString, generateSnippet } from './snippet';

const EMBED = 'http://127.0.0.1:8787/api/v1/monetization/embed.js';

describe('ad-embed snippet', () => {
  it('is the two lines with placeholders, the default height and no theme', () => {
    expect(generateSnippet('ad-embed', { apiBase: 'http://127.0.0.1:8787///' })).toBe(
      `<script src="${EMBED}" async></script>\n` +
        '<div data-lumora-ad-slot="<PLACEMENT_ID>" data-lumora-enterprise="<ENTERPRISE_ID>" data-lumora-height="250"></div>',
    );
  });

  it('keeps plain ids byte for byte and writes the theme bg before radius in single quotes', () => {
    const text = generateSnippet('ad-embed', {
      apiBase: 'http://127.0.0.1:8787',
      placementId: ' home_banner-1 ',
      enterpriseId: 'ent_merchant_bluebird',
      siteId: 'site.7',
      height: 90,
      theme: { radius: ' 12px ', bg: '#0b1220', fg: 'url(x)' },
    });
    expect(text.split('\n')).toEqual([
      `<script src="${EMBED}" async></script>`,
      '<div data-lumora-ad-slot="home_banner-1" data-lumora-enterprise="ent_merchant_bluebird" data-lumora-site="site.7"' +
        ' data-lumora-height="90" data-lumora-theme=\'{"bg":"#0b1220","radius":"12px"}\'></div>',
    ]);
  });

  it('falls back to the placeholder API host and ignores a non-positive height', () => {
    const text = generateSnippet('ad-embed', { apiBase: '///', height: 0 });
    expect(text).toContain('src="https://api.example.com/api/v1/monetization/embed.js"');
    expect(text).toContain('data-lumora-height="250"');
  });

  const hostile = [
    'a"b',
    "it's",
    '</script><script>alert(1)</script>',
    'x" onload="alert(1)',
    'a&amp;b <i>',
    'line\u2028sep\u2029para\r\nend',
  ];

  it.each(hostile)('a hostile placement %j stays one attribute value and parses back', (value) => {
    const text = generateSnippet('ad-embed', { apiBase: 'http://127.0.0.1:8787', placementId: value, siteId: value, theme: { font: "Georgia, 'Times'" } });
    const doc = new DOMParser().parseFromString(`<body>${text}</body>`, 'text/html');
    expect(text.split('\n')).toHaveLength(2);
    expect(doc.body.querySelectorAll('*')).toHaveLength(2);
    const slot = doc.body.querySelector('div')!;
    expect(slot.getAttribute('data-lumora-ad-slot')).toBe(value.trim());
    expect(slot.getAttribute('data-lumora-site')).toBe(value.trim());
    expect(JSON.parse(slot.getAttribute('data-lumora-theme')!)).toEqual({ font: "Georgia, 'Times'" });
    expect(text).not.toMatch(/<\/script>[\s\S]*<\/script>/);
  });

  it('escapes the five HTML specials', () => {
    expect(escapeHtmlAttribute(`&"'<>\r\nplain_id-1.2`)).toBe('&amp;&quot;&#39;&lt;&gt;&#13;&#10;plain_id-1.2');
  });
});

describe('headless snippet', () => {
  it('is the eight lines with the app key placeholder when there is none', () => {
    expect(generateSnippet('headless', { apiBase: 'http://127.0.0.1:8787/', placementId: 'p_1' }).split('\n')).toEqual([
      "import { createLumoraClient } from '@lumora/embed-sdk';",
      'const lumora = createLumoraClient({',
      "  apiBase: 'http://127.0.0.1:8787/api/v1',",
      "  appKey: '<APP_KEY>',",
      '});',
      "await lumora.ads.mount(document.querySelector('#ad'), {",
      "  enterpriseId: '<ENTERPRISE_ID>', placementId: 'p_1',",
      '});',
    ]);
  });

  /** Runs the snippet's code against a stand-in client and returns what it was called with. */
  async function run(snippet: string) {
    const body = snippet.split('\n').slice(1).join('\n');
    const seen: { options?: unknown; mount?: unknown } = {};
    const createLumoraClient = (options: unknown) => {
      seen.options = options;
      return { ads: { mount: async (_el: unknown, mount: unknown) => void (seen.mount = mount) } };
    };
    const document = { querySelector: () => null };
    await new Function('createLumoraClient', 'document', `return (async () => {\n${body}\n})();`)(createLumoraClient, document);
    return seen;
  }

  it.each([
    "it's",
    'back\\slash',
    '</script><script>alert(1)</script>',
    'line\nfeed\rreturn',
    'sep\u2028and\u2029',
    "'); alert(1); ('",
  ])('a hostile value %j stays one string and reaches the client unchanged', async (value) => {
    const snippet = generateSnippet('headless', { apiBase: 'http://127.0.0.1:8787', appKey: value, placementId: value, enterpriseId: value });
    expect(snippet.split('\n')).toHaveLength(8);
    expect(snippet).not.toMatch(/<\/script/i);
    const seen = await run(snippet);
    // values are trimmed before they are placed
    expect(seen.options).toEqual({ apiBase: 'http://127.0.0.1:8787/api/v1', appKey: value.trim() });
    expect(seen.mount).toEqual({ enterpriseId: value.trim(), placementId: value.trim() });
  });

  it('escapes backslash, quote, line breaks, separators and the closing-tag opener', () => {
    expect(escapeJsString("\\'\r\n\u2028\u2029</x plain_id")).toBe("\\\\\\'\\r\\n\\u2028\\u2029<\\/x plain_id");
  });
});

describe('platform-app', () => {
  it('has no code to paste', () => {
    expect(generateSnippet('platform-app', { apiBase: 'http://x' })).toBe('');
  });
});
