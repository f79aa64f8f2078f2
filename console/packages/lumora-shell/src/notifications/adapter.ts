import type { ApiRequest } from '../transport';
import type { NotificationAdapter, NotificationHandlers, NotificationPage, ShellNotification } from './types';

export interface EventSourceLike {
  onmessage: ((event: MessageEvent) => void) | null;
  close: () => void;
}
export type EventSourceFactory = (url: string, init: { withCredentials: boolean }) => EventSourceLike;

export interface NotificationAdapterOptions {
  request: ApiRequest;
  /** Service origin (no "/api/v1"). */
  origin: string;
  tokenProvider: () => Promise<string | null | undefined> | string | null | undefined;
  /** The event source constructor; the browser's when absent. */
  eventSource?: EventSourceFactory | null;
}

function browserEventSource(): EventSourceFactory | null {
  if (typeof window === 'undefined' || typeof window.EventSource !== 'function') return null;
  const Source = window.EventSource;
  return (url, init) => new Source(url, init);
}

function asNumber(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** The notification requests on the shell transport, plus the live stream. */
export function createNotificationAdapter(options: NotificationAdapterOptions): NotificationAdapter {
  const { request } = options;
  // Ids come from the service but end up inside a path: encode them so an odd id
  // cannot reach another endpoint.
  const idPath = (id: string) => encodeURIComponent(String(id));

  const adapter: NotificationAdapter = {
    async list(params = {}) {
      const query = new URLSearchParams();
      if (params.category) query.set('category', params.category);
      if (params.unread) query.set('unread', 'true');
      query.set('limit', String(params.limit ?? 20));
      const answer = await request<Partial<NotificationPage> | null>(`/notifications?${query.toString()}`);
      return {
        data: Array.isArray(answer?.data) ? (answer.data as ShellNotification[]) : [],
        total: asNumber(answer?.total),
        unread: asNumber(answer?.unread),
      };
    },
    async unreadCount() {
      const answer = await request<unknown>('/notifications/unread-count');
      if (typeof answer === 'number') return asNumber(answer);
      if (answer && typeof answer === 'object') return asNumber((answer as { count?: unknown }).count);
      return 0;
    },
    async markRead(id) {
      await request(`/notifications/${idPath(id)}/read`, { method: 'PATCH' });
    },
    async markAllRead() {
      await request('/notifications/read-all', { method: 'POST' });
    },
    async remove(id) {
      await request(`/notifications/${idPath(id)}`, { method: 'DELETE' });
    },
    async clear(onlyRead = false) {
      await request(onlyRead ? '/notifications/clear?onlyRead=true' : '/notifications/clear', { method: 'DELETE' });
    },
  };

  const factory = options.eventSource === undefined ? browserEventSource() : options.eventSource;
  if (factory) {
    adapter.subscribe = (handlers: NotificationHandlers) => {
      let closed = false;
      let source: EventSourceLike | null = null;
      void (async () => {
        let token: string | null | undefined;
        try {
          token = await options.tokenProvider();
        } catch {
          token = null;
        }
        if (closed) return;
        const base = `${options.origin.replace(/\/$/, '')}/api/v1/notifications/stream`;
        const url = token ? `${base}?access_token=${encodeURIComponent(token)}` : base;
        source = factory(url, { withCredentials: true });
        source.onmessage = (event: MessageEvent) => {
          let message: { kind?: unknown; payload?: unknown };
          try {
            message = JSON.parse(String(event.data));
          } catch {
            return;
          }
          if (!message || typeof message !== 'object') return;
          if (message.kind === 'notification' && message.payload && typeof message.payload === 'object') {
            handlers.onNotification(message.payload as ShellNotification);
          } else if (message.kind === 'unread') {
            handlers.onUnread(asNumber((message.payload as { count?: unknown } | null)?.count));
          }
        };
      })();
      return () => {
        closed = true;
        source?.close();
      };
    };
  }
  return adapter;
}
