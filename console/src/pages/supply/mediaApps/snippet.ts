/**
 * The integration snippet a publisher pastes into its pages: the embed script
 * and a slot marked with data-lumora-* attributes, or (headless) the client
 * package called from the publisher's own code.
 *
 * Every value is escaped for where it lands — HTML attribute or JS string —
 * so that a hostile placement id or key cannot close the attribute, the
 * string or the surrounding script; plain ids come out unchanged.
 */
import { sanitizeTheme, type ThemeKey } from './theme';

export type IntegrationMode = 'ad-embed' | 'headless' | 'platform-app';

export interface IntegrationModeInfo {
  key: IntegrationMode;
  label: string;
  fit: string;
  note: string;
}

export const INTEGRATION_MODES: readonly IntegrationModeInfo[] = [
  { key: 'ad-embed', label: '广告位嵌入', fit: '任意站 · 零开发', note: '一段脚本加占位块，主题令牌统一容器观感，创意隔离展示' },
  { key: 'headless', label: '无界面 SDK', fit: '自建前端的团队', note: '界面自行渲染；需先配置来源白名单' },
  { key: 'platform-app', label: '平台应用', fit: 'Shopify / Shoplazza', note: '应用市场一键安装，在主题编辑器中拖入广告位块' },
];

export const PLACEHOLDER_API = 'https://api.example.com';
export const PLACEHOLDER_ENTERPRISE = '<ENTERPRISE_ID>';
export const PLACEHOLDER_PLACEMENT = '<PLACEMENT_ID>';
export const PLACEHOLDER_APP_KEY = '<APP_KEY>';
export const DEFAULT_SLOT_HEIGHT = 250;

export interface SnippetInputs {
  apiBase?: string;
  enterpriseId?: string;
  placementId?: string;
  appKey?: string;
  siteId?: string;
  height?: number;
  theme?: Partial<Record<ThemeKey, unknown>>;
}

const HTML_ESCAPES: Readonly<Record<string, string>> = {
  '&': '&amp;',
  '"': '&quot;',
  "'": '&#39;',
  '<': '&lt;',
  '>': '&gt;',
  // line breaks as references: the snippet keeps its lines, and a parser does not fold CR LF
  '\r': '&#13;',
  '\n': '&#10;',
};

/** A value for a double-quoted HTML attribute. */
export function escapeHtmlAttribute(value: string): string {
  return value.replace(/[&"'<>\r\n]/g, (ch) => HTML_ESCAPES[ch]);
}

/** A value for a single-quoted HTML attribute (the JSON theme): its double quotes stay as they are. */
function escapeSingleQuotedAttribute(value: string): string {
  return value.replace(/[&'<>\r\n]/g, (ch) => HTML_ESCAPES[ch]);
}

const JS_ESCAPES: Readonly<Record<string, string>> = {
  '\\': '\\\\',
  "'": "\\'",
  '\r': '\\r',
  '\n': '\\n',
  '\u2028': '\\u2028',
  '\u2029': '\\u2029',
};

/** A value for a single-quoted JS string; "</" is broken up so the text cannot end a surrounding script. */
export function escapeJsString(value: string): string {
  return value.replace(/[\\'\r\n\u2028\u2029]/g, (ch) => JS_ESCAPES[ch]).replace(/<\//g, '<\\/');
}

/** The trimmed value escaped for its place, or the placeholder (written as it is) when there is none. */
function valueOr(value: string | undefined, placeholder: string, escape: (text: string) => string): string {
  const trimmed = (value ?? '').trim();
  return trimmed === '' ? placeholder : escape(trimmed);
}

/** The snippet's text for a mode; "platform-app" has no code to paste and gives the empty text. */
export function generateSnippet(mode: IntegrationMode, inputs: SnippetInputs): string {
  const base = (inputs.apiBase ?? '').replace(/\/+$/, '');
  const height = inputs.height !== undefined && Number.isFinite(inputs.height) && inputs.height > 0 ? inputs.height : DEFAULT_SLOT_HEIGHT;

  if (mode === 'ad-embed') {
    const attr = escapeHtmlAttribute;
    const src = base === '' ? PLACEHOLDER_API : attr(base);
    const placement = valueOr(inputs.placementId, PLACEHOLDER_PLACEMENT, attr);
    const enterprise = valueOr(inputs.enterpriseId, PLACEHOLDER_ENTERPRISE, attr);
    const site = (inputs.siteId ?? '').trim();
    const theme = sanitizeTheme(inputs.theme);
    const siteAttribute = site === '' ? '' : ` data-lumora-site="${attr(site)}"`;
    const themeAttribute =
      Object.keys(theme).length === 0 ? '' : ` data-lumora-theme='${escapeSingleQuotedAttribute(JSON.stringify(theme))}'`;
    return [
      `<script src="${src}/api/v1/monetization/embed.js" async></script>`,
      `<div data-lumora-ad-slot="${placement}" data-lumora-enterprise="${enterprise}"${siteAttribute}` +
        ` data-lumora-height="${height}"${themeAttribute}></div>`,
    ].join('\n');
  }

  if (mode === 'headless') {
    const js = escapeJsString;
    const apiBase = base === '' ? PLACEHOLDER_API : js(base);
    const appKey = valueOr(inputs.appKey, PLACEHOLDER_APP_KEY, js);
    const placement = valueOr(inputs.placementId, PLACEHOLDER_PLACEMENT, js);
    const enterprise = valueOr(inputs.enterpriseId, PLACEHOLDER_ENTERPRISE, js);
    return [
      "import { createLumoraClient } from '@lumora/embed-sdk';",
      'const lumora = createLumoraClient({',
      `  apiBase: '${apiBase}/api/v1',`,
      `  appKey: '${appKey}',`,
      '});',
      "await lumora.ads.mount(document.querySelector('#ad'), {",
      `  enterpriseId: '${enterprise}', placementId: '${placement}',`,
      '});',
    ].join('\n');
  }

  return '';
}
