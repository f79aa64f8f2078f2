export * from './navigation';
export * from './views';
export * from './user';
export * from './geometry';
export * from './format';
export * from './autotranslate';
