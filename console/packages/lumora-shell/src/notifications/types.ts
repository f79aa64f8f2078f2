export interface ShellNotification {
  id: string;
  title: string;
  body: string;
  type: string;
  category?: string | null;
  severity?: string | null;
  isRead: boolean;
  createdAt: string;
  data?: Record<string, unknown> | null;
}

export interface NotificationPage {
  data: ShellNotification[];
  total: number;
  unread: number;
}

export interface NotificationListParams {
  category?: string;
  unread?: boolean;
  limit?: number;
}

export interface NotificationHandlers {
  onNotification: (notification: ShellNotification) => void;
  onUnread: (count: number) => void;
}

export interface NotificationAdapter {
  list: (params?: NotificationListParams) => Promise<NotificationPage>;
  unreadCount: () => Promise<number>;
  markRead: (id: string) => Promise<void>;
  markAllRead: () => Promise<void>;
  remove: (id: string) => Promise<void>;
  clear: (onlyRead?: boolean) => Promise<void>;
  /** Opens the live stream; returns the function that closes it. */
  subscribe?: (handlers: NotificationHandlers) => () => void;
}

export interface NotificationCategory {
  key: string;
  labelKey?: string;
  fallback: string;
  color: string;
  bg: string;
}

export type NotificationKind = 'alerts' | 'messages';
