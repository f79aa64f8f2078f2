import { describe, expect, it, vi } from 'vitest';
import type { NotificationAdapter, NotificationHandlers, ShellNotification } from 'lumora-shell';
import { announcingAdapter, createNotificationHub } from './notificationArrivals';

const item: ShellNotification = { id: 'n1', title: '预警', body: '收益下降', type: 'alert', isRead: false, createdAt: '2026-03-01T12:00:00Z' };

describe('notification arrivals', () => {
  it("share the bell's one stream: each notification reaches the bell and every listener", () => {
    let stream: NotificationHandlers | null = null;
    const close = vi.fn();
    const subscribe = vi.fn((handlers: NotificationHandlers) => {
      stream = handlers;
      return close;
    });
    const hub = createNotificationHub();
    const adapter = announcingAdapter({ subscribe } as unknown as NotificationAdapter, hub);
    const bell = { onNotification: vi.fn(), onUnread: vi.fn() };
    const heard = vi.fn();
    const stop = hub.listen(heard);

    const unsubscribe = adapter.subscribe!(bell);
    stream!.onNotification(item);
    stream!.onUnread(4);
    expect(bell.onNotification).toHaveBeenCalledWith(item);
    expect(bell.onUnread).toHaveBeenCalledWith(4);
    expect(heard).toHaveBeenCalledWith(item);
    expect(subscribe).toHaveBeenCalledTimes(1);

    stop();
    stream!.onNotification(item);
    expect(heard).toHaveBeenCalledTimes(1);
    unsubscribe();
    expect(close).toHaveBeenCalled();
  });

  it('leave an adapter without a live stream as it is', () => {
    const adapter = { unreadCount: async () => 0 } as unknown as NotificationAdapter;
    expect(announcingAdapter(adapter, createNotificationHub())).toBe(adapter);
  });
});
