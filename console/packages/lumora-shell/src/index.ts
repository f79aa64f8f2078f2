export { getProductId, setProductId } from './product';
export { applyProductTheme, productAccent } from './theme/productTheme';
export * from './transport';
