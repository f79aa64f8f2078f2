import { describe, expect, it } from 'vitest';
import { applyProductTheme, productAccent } from './productTheme';

describe('product theme', () => {
  it('marks the document with exactly one product', () => {
    const root = document.createElement('html');
    root.classList.add('light', 'product-old');
    applyProductTheme('monetization', root);
    expect([...root.classList].sort()).toEqual(['light', 'product-monetization']);
    expect(root.dataset.product).toBe('monetization');
    expect(root.style.getPropertyValue('--lumora-product-accent')).toBe(productAccent('monetization'));
    applyProductTheme('other', root);
    expect([...root.classList].sort()).toEqual(['light', 'product-other']);
  });

});
