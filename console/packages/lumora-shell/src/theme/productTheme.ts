// Marks the document with the active product so product-specific style rules
// (`.product-<id>` / `[data-product]`) and the product accent variable apply.

const PRODUCT_CLASS_PREFIX = 'product-';

/** Accent colours per product; the full palette is built by the theme provider. */
const PRODUCT_ACCENTS: Record<string, string> = {
  monetization: '#0e7c66',
};

const FALLBACK_ACCENT = '#006fee';

export function productAccent(productId: string): string {
  return PRODUCT_ACCENTS[productId] ?? FALLBACK_ACCENT;
}

export function applyProductTheme(productId: string, root: HTMLElement = document.documentElement): void {
  for (const cls of Array.from(root.classList)) {
    if (cls.startsWith(PRODUCT_CLASS_PREFIX)) root.classList.remove(cls);
  }
  root.classList.add(PRODUCT_CLASS_PREFIX + productId);
  root.dataset.product = productId;
  root.style.setProperty('--lumora-product-accent', productAccent(productId));
}
