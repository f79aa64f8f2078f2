export { applyProductTheme, productAccent } from './theme/productTheme';
export * from './transport';
