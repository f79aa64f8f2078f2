export * from './theme';
export * from './transport';
export * from './notifications';
export * from './updates';
export * from './avatar';
