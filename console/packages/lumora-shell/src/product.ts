// The product this console belongs to. The sign-in layer uses it as the default
// product for its access check and the theme as the product's palette key; it is set
// once at start-up, before anything renders.
let currentProductId: string | null = null;

export function setProductId(productId: string): void {
  const id = productId.trim();
  if (!id) throw new Error('product id must not be empty');
  currentProductId = id;
}

/** The product id set at start-up, or null before start-up has run. */
export function getProductId(): string | null {
  return currentProductId;
}
