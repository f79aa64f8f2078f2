export * from './monetizationApi';
export { API_BASE, API_ORIGIN } from './config';
