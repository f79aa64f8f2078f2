/**
 * Lets parts of the console below the frame hear that a notification arrived
 * (the banner recounts what waits for the user then) without opening a second
 * notification stream: the frame's one subscription is shared.
 */
import { createContext, useContext, useEffect, useRef } from 'react';
import type { NotificationAdapter, ShellNotification } from 'lumora-shell';

export interface NotificationArrivals {
  /** Calls the listener for every notification that arrives; returns the unsubscribe function. */
  listen(listener: (notification: ShellNotification) => void): () => void;
}

export interface NotificationHub extends NotificationArrivals {
  announce(notification: ShellNotification): void;
}

export function createNotificationHub(): NotificationHub {
  const listeners = new Set<(notification: ShellNotification) => void>();
  return {
    listen(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    announce(notification) {
      for (const listener of [...listeners]) listener(notification);
    },
  };
}

/** The adapter with its live stream also announcing each notification on the hub. */
export function announcingAdapter(adapter: NotificationAdapter, hub: NotificationHub): NotificationAdapter {
  const { subscribe } = adapter;
  if (!subscribe) return adapter;
  return {
    ...adapter,
    subscribe: (handlers) =>
      subscribe({
        ...handlers,
        onNotification: (notification) => {
          handlers.onNotification(notification);
          hub.announce(notification);
        },
      }),
  };
}

const SILENT: NotificationArrivals = { listen: () => () => {} };

export const NotificationArrivalsContext = createContext<NotificationArrivals>(SILENT);

/** Calls `onArrival` for every notification that arrives while the caller is mounted. */
export function useNotificationArrivals(onArrival: () => void): void {
  const arrivals = useContext(NotificationArrivalsContext);
  const latest = useRef(onArrival);
  latest.current = onArrival;
  useEffect(() => arrivals.listen(() => latest.current()), [arrivals]);
}
