export * from './navigation';
export * from './views';
export * from './user';
export * from './geometry';
export * from './format';
export * from './autotranslate';
export * from './kit';
export { PageFrame, type PageFrameProps, type PageProps, type PageComponents, type MonetizationApi } from './PageFrame';
