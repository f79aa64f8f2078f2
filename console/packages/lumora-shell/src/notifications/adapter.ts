import type { ApiRequest } from '../transport';
import type { NotificationAdapter, NotificationHandlers, NotificationPage, ShellNotification } from './types';

export interface EventSourceLike {
  onmessage: ((event: MessageEvent) => void) | null;
  onopen?: ((event: Event) => void) | null;
  onerror?: ((event: Event) => void) | null;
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
  /** How a dropped stream is opened again; the defaults below unless given. */
  reconnect?: StreamReconnect;
}

export interface StreamReconnect {
  /** Milliseconds to wait before attempt `failures + 1` after `failures` drops in a row. */
  delay?: (failures: number) => number;
  /** Told each time the stream drops (the caller may check whether the service is gone). */
  onDrop?: () => void;
  /** Told each time the stream opens. */
  onOpen?: () => void;
  /** Calls its listener when the service is known to answer again: a waiting reopen then happens at once. */
  wake?: (listener: () => void) => () => void;
  schedule?: (run: () => void, ms: number) => unknown;
  cancel?: (handle: unknown) => void;
}

/** 1 s, 2 s, 4 s … at most 30 s. */
export function streamRetryDelay(failures: number): number {
  return Math.min(30_000, 1000 * 2 ** Math.min(Math.max(0, failures), 5));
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
    const reconnect = options.reconnect ?? {};
    const delay = reconnect.delay ?? streamRetryDelay;
    const schedule = reconnect.schedule ?? ((run: () => void, ms: number) => setTimeout(run, ms));
    const cancel = reconnect.cancel ?? ((handle: unknown) => clearTimeout(handle as ReturnType<typeof setTimeout>));
    adapter.subscribe = (handlers: NotificationHandlers) => {
      let closed = false;
      let source: EventSourceLike | null = null;
      let failures = 0;
      let retry: unknown = null;

      const onMessage = (event: MessageEvent) => {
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

      // Each opening asks for the token afresh: it may have changed while the stream was down.
      const open = async () => {
        let token: string | null | undefined;
        try {
          token = await options.tokenProvider();
        } catch {
          token = null;
        }
        if (closed) return;
        const base = `${options.origin.replace(/\/$/, '')}/api/v1/notifications/stream`;
        const url = token ? `${base}?access_token=${encodeURIComponent(token)}` : base;
        const opened = factory(url, { withCredentials: true });
        source = opened;
        opened.onmessage = onMessage;
        opened.onopen = () => {
          failures = 0;
          reconnect.onOpen?.();
        };
        // The browser's own retry has a fixed pace and gives up on some failures;
        // this one backs off and never gives up while subscribed.
        opened.onerror = () => {
          if (closed || source !== opened) return;
          opened.close();
          source = null;
          reconnect.onDrop?.();
          retry = schedule(() => {
            retry = null;
            void open();
          }, delay(failures));
          failures += 1;
        };
      };

      const stopWaking = reconnect.wake?.(() => {
        if (closed || retry === null) return;
        cancel(retry);
        retry = null;
        void open();
      });

      void open();
      return () => {
        closed = true;
        if (retry !== null) cancel(retry);
        retry = null;
        stopWaking?.();
        source?.close();
      };
    };
  }
  return adapter;
}
