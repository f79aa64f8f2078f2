export * from './version';
export { UpdateBadge, checkForUpdate, hostAppVersion, UPDATE_CHECK_MS, type UpdateConfig, type UpdateState } from './UpdateBadge';
