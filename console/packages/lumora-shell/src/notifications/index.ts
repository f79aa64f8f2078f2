export * from './types';
export * from './model';
export { createNotificationAdapter, type EventSourceFactory, type EventSourceLike, type NotificationAdapterOptions } from './adapter';
export { NotificationBell, TOAST_MS, type NotificationBellProps } from './NotificationBell';
export { NotificationCenter, type NotificationCenterProps } from './NotificationCenter';
