/**
 * Brand palette and the colour tokens derived from it. Pure functions: the
 * style sheet writer and the tests both build on these.
 */

export type ResolvedTheme = 'light' | 'dark';

export interface ProductPalette {
  name: string;
  identity: string;
  action: string;
  bright: string;
  tint: string;
}

/** Palette per product of the family; this console only ever selects "monetization". */
export const PRODUCT_PALETTES: Readonly<Record<string, ProductPalette>> = {
  monetization: { name: 'Monetization', identity: '#9A7831', action: '#75602F', bright: '#D8C18B', tint: '#F5F1E6' },
  launcher: { name: 'Launcher', identity: '#3A5F8C', action: '#2F4F75', bright: '#9DB8D8', tint: '#EEF2F7' },
  insights: { name: 'Insights', identity: '#3F7A6A', action: '#2F6153', bright: '#8CCBB8', tint: '#ECF4F1' },
  studio: { name: 'Studio', identity: '#7A4F8C', action: '#613F70', bright: '#C9A5D8', tint: '#F3EEF6' },
};

export const FALLBACK_ACCENT = '#4f46e5';

export function paletteFor(product: string | null | undefined): ProductPalette | null {
  if (!product) return null;
  return Object.prototype.hasOwnProperty.call(PRODUCT_PALETTES, product) ? PRODUCT_PALETTES[product] : null;
}

interface Rgb {
  r: number;
  g: number;
  b: number;
}

export function parseHex(hex: string): Rgb {
  const match = /^#?([0-9a-f]{6}|[0-9a-f]{3})$/i.exec(hex.trim());
  if (!match) throw new Error(`not a hex colour: ${hex}`);
  let digits = match[1];
  if (digits.length === 3) digits = digits.replace(/./g, (c) => c + c);
  return {
    r: parseInt(digits.slice(0, 2), 16),
    g: parseInt(digits.slice(2, 4), 16),
    b: parseInt(digits.slice(4, 6), 16),
  };
}

function hexByte(value: number): string {
  return Math.max(0, Math.min(255, value)).toString(16).padStart(2, '0');
}

/** Each channel moved towards the target by `weight`, rounded, as lower-case hex. */
export function mixHex(color: string, target: string, weight: number): string {
  const a = parseHex(color);
  const b = parseHex(target);
  const channel = (x: number, y: number) => Math.round(x * (1 - weight) + y * weight);
  return `#${hexByte(channel(a.r, b.r))}${hexByte(channel(a.g, b.g))}${hexByte(channel(a.b, b.b))}`;
}

/**
 * "h s% l%" with two decimals each. Colours without saturation (greys, white,
 * black) have no hue; they get 0 rather than a division by zero.
 */
export function hexToHslText(hex: string): string {
  const { r, g, b } = parseHex(hex);
  const rn = r / 255;
  const gn = g / 255;
  const bn = b / 255;
  const max = Math.max(rn, gn, bn);
  const min = Math.min(rn, gn, bn);
  const l = (max + min) / 2;
  const d = max - min;
  let h = 0;
  let s = 0;
  if (d !== 0) {
    s = d / (1 - Math.abs(2 * l - 1));
    if (max === rn) h = ((gn - bn) / d) % 6;
    else if (max === gn) h = (bn - rn) / d + 2;
    else h = (rn - gn) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
  }
  return `${h.toFixed(2)} ${(s * 100).toFixed(2)}% ${(l * 100).toFixed(2)}%`;
}

const WHITE = '#FFFFFF';
const DARK_BG = '#14181D';

export const SHADE_STEPS = [50, 100, 200, 300, 400, 500, 600, 700, 800, 900] as const;
const LIGHT_WEIGHTS = [0.94, 0.87, 0.73, 0.55, 0.29, 0.12, 0, 0.14, 0.29, 0.45];
const DARK_WEIGHTS = [0.9, 0.82, 0.68, 0.49, 0.25, 0, 0.12, 0.28, 0.45, 0.64];

/** The ten shades of one colour for a theme. */
export function shades(color: string, theme: ResolvedTheme): Record<number, string> {
  const out: Record<number, string> = {};
  SHADE_STEPS.forEach((step, index) => {
    if (theme === 'light') {
      out[step] = mixHex(color, index < 6 ? WHITE : DARK_BG, LIGHT_WEIGHTS[index]);
    } else {
      out[step] = mixHex(color, index < 6 ? DARK_BG : WHITE, DARK_WEIGHTS[index]);
    }
  });
  return out;
}

const SEMANTIC = ['primary', 'secondary', 'success', 'warning', 'danger'] as const;

const DEFAULT_SCALE: Record<ResolvedTheme, string[]> = {
  light: ['#F8F9FA', '#EEF1F3', '#DDE3E8', '#BAC5CE', '#7B8996', '#5E6C79', '#44515E', '#303C47', '#242C35', '#14181D'],
  dark: ['#1C2127', '#252D35', '#35404A', '#465461', '#748391', '#A3AFBA', '#CAD2DA', '#E7EBEF', '#F0F3F5', '#FFFFFF'],
};

const BASE: Record<ResolvedTheme, Record<string, string>> = {
  light: {
    background: '#F3F4F5',
    foreground: '#242C35',
    content1: '#FFFFFF',
    content2: '#F8F9FA',
    content3: '#ECEFF1',
    content4: '#DBE0E4',
    divider: '#DBE0E4',
    secondary: '#536C85',
    success: '#287353',
    warning: '#895E19',
    danger: '#B13E46',
  },
  dark: {
    background: '#14181D',
    foreground: '#E7EBEF',
    content1: '#1C2127',
    content2: '#222930',
    content3: '#2C343D',
    content4: '#3A4550',
    divider: '#3A4550',
    secondary: '#B5C4D5',
    success: '#89C9AE',
    warning: '#E0BD78',
    danger: '#F0A5A5',
  },
};

/**
 * Every colour token for a product and a resolved theme, in a stable order.
 * An unknown product falls back to the generic accent.
 */
export function deriveTokens(product: string, theme: ResolvedTheme): Array<[string, string]> {
  const palette = paletteFor(product);
  const base = BASE[theme];
  const accent = palette ? (theme === 'light' ? palette.action : palette.bright) : FALLBACK_ACCENT;
  const tokens: Array<[string, string]> = [
    ['background', base.background],
    ['foreground', base.foreground],
    ['content1', base.content1],
    ['content2', base.content2],
    ['content3', base.content3],
    ['content4', base.content4],
    ['divider', base.divider],
    ['focus', accent],
  ];
  const semantic: Record<string, string> = { primary: accent, ...base };
  const onColour = theme === 'light' ? WHITE : DARK_BG;
  for (const name of SEMANTIC) {
    const colour = semantic[name];
    tokens.push([name, colour], [`${name}-foreground`, onColour]);
    const scale = shades(colour, theme);
    for (const step of SHADE_STEPS) tokens.push([`${name}-${step}`, scale[step]]);
  }
  DEFAULT_SCALE[theme].forEach((value, index) => tokens.push([`default-${SHADE_STEPS[index]}`, value]));
  tokens.push(['default', DEFAULT_SCALE[theme][1]], ['default-foreground', base.foreground]);
  return tokens;
}

/** The seven product variables (without their "--" prefix). */
export function productVariables(product: string, theme: ResolvedTheme): Array<[string, string]> {
  const palette = paletteFor(product);
  const tokens = new Map(deriveTokens(product, theme));
  const identity = palette?.identity ?? FALLBACK_ACCENT;
  const tint = palette?.tint ?? mixHex(FALLBACK_ACCENT, WHITE, 0.9);
  return [
    ['product-identity', theme === 'light' ? identity : mixHex(identity, WHITE, 0.48)],
    ['product-tint', theme === 'light' ? tint : mixHex(identity, DARK_BG, 0.8)],
    ['product-action', tokens.get('primary')!],
    ['product-ink', tokens.get('foreground')!],
    ['product-canvas', tokens.get('background')!],
    ['product-surface', tokens.get('content1')!],
    ['product-border', tokens.get('divider')!],
  ];
}

function themeBlock(selector: string, product: string, theme: ResolvedTheme): string {
  const lines = [`color-scheme:${theme};`];
  for (const [token, value] of deriveTokens(product, theme)) {
    lines.push(`--color-${token}:${value};`, `--heroui-${token}:${hexToHslText(value)};`);
  }
  for (const [name, value] of productVariables(product, theme)) lines.push(`--${name}:${value};`);
  return `${selector}{${lines.join('')}}`;
}

/** The product's whole style sheet: both theme blocks and the product-wide rules. */
export function buildProductThemeCss(product: string): string {
  const s = `html[data-lumora-theme="${product.replace(/["\\]/g, '')}"]`;
  const glow = (colour: string) => `radial-gradient(circle,${colour}66 0%,transparent 70%)`;
  const palette = paletteFor(product);
  const identity = palette?.identity ?? FALLBACK_ACCENT;
  const action = palette?.action ?? FALLBACK_ACCENT;
  return [
    themeBlock(`${s}:not(.dark)`, product, 'light'),
    themeBlock(`${s}.dark`, product, 'dark'),
    `${s} body{background:var(--product-canvas);color:var(--product-ink);font-family:'SF Pro Text',-apple-system,BlinkMacSystemFont,'PingFang SC','Microsoft YaHei',sans-serif;}`,
    `${s} :focus-visible{outline:2px solid var(--product-action);outline-offset:3px;}`,
    `${s} .login-bg{background:#14181D;}`,
    `${s} .login-bg::before,${s} .login-bg::after,${s} .login-orb{opacity:.14;animation:none;}`,
    `${s} .login-bg::before{background:${glow(identity)};}`,
    `${s} .login-bg::after{background:${glow(action)};}`,
    `${s} [data-testid="login-submit"],${s} .btn-gradient{background:var(--product-action)!important;color:#fff!important;box-shadow:0 2px 5px #10182020,inset 0 1px 0 #ffffff24!important;}`,
    `${s} .logo-glow{box-shadow:0 2px 8px #10182020;}`,
    `${s} [data-slot="table"]{font-variant-numeric:tabular-nums;}`,
    `${s} [data-slot="card"]{border:1px solid var(--product-border);box-shadow:0 2px 6px #10182005,inset 0 1px 0 #ffffff0a;}`,
    `@media (prefers-reduced-motion:reduce){${s} *,${s} *::before,${s} *::after{animation-duration:.01ms!important;transition-duration:.01ms!important;}}`,
  ].join('\n');
}
