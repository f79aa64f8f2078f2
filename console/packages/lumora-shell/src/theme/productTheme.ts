import { FALLBACK_ACCENT, buildProductThemeCss, paletteFor, type ResolvedTheme } from './palette';

export const PRODUCT_THEME_STYLE_ID = 'lumora-product-theme';

/** The product's action colour for a theme (the generic accent for unknown products). */
export function productAccent(productId: string | null | undefined, theme: ResolvedTheme = 'light'): string {
  const palette = paletteFor(productId);
  if (!palette) return FALLBACK_ACCENT;
  return theme === 'light' ? palette.action : palette.bright;
}

/**
 * Marks the document with the product and writes its generated style sheet into
 * the one style element reserved for it (created in the head when absent).
 */
export function applyProductTheme(productId: string, doc: Document = document): void {
  doc.documentElement.setAttribute('data-lumora-theme', productId);
  let style = doc.getElementById(PRODUCT_THEME_STYLE_ID);
  if (!style) {
    style = doc.createElement('style');
    style.id = PRODUCT_THEME_STYLE_ID;
    doc.head.appendChild(style);
  }
  style.textContent = buildProductThemeCss(productId);
}
