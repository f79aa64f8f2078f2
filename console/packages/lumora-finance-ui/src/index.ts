export { formatCurrencyAmount } from './currency';
