import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createNotificationAdapter, type EventSourceLike } from './adapter';
import { BUILTIN_CATEGORIES, SeenIds, categoryOf, countBadge, localTime, mergeCategories, notificationTarget, relativeTime } from './model';
import { NotificationBell } from './NotificationBell';
import { NotificationCenter } from './NotificationCenter';
import type { NotificationAdapter, NotificationHandlers, ShellNotification } from './types';

const note = (id: string, extra: Partial<ShellNotification> = {}): ShellNotification => ({
  id,
  title: `title ${id}`,
  body: `body ${id}`,
  type: 'finance.withdrawal',
  isRead: false,
  createdAt: new Date().toISOString(),
  ...extra,
});

/** An adapter over an in-memory list whose stream the test drives. */
function memoryAdapter(initial: ShellNotification[] = [], count = initial.filter((n) => !n.isRead).length) {
  let items = [...initial];
  let handlers: NotificationHandlers | null = null;
  const adapter: NotificationAdapter = {
    list: vi.fn(async () => ({ data: items, total: items.length, unread: items.filter((n) => !n.isRead).length })),
    unreadCount: vi.fn(async () => count),
    markRead: vi.fn(async (id: string) => {
      items = items.map((n) => (n.id === id ? { ...n, isRead: true } : n));
    }),
    markAllRead: vi.fn(async () => {}),
    remove: vi.fn(async (id: string) => {
      items = items.filter((n) => n.id !== id);
    }),
    clear: vi.fn(async () => {
      items = [];
    }),
    subscribe: (given) => {
      handlers = given;
      return () => {
        handlers = null;
      };
    },
  };
  return { adapter, push: (n: ShellNotification) => act(() => handlers?.onNotification(n)), unread: (c: number) => act(() => handlers?.onUnread(c)) };
}

afterEach(() => vi.useRealTimers());

describe('notification model', () => {
  it('holds 19 built-in categories; the caller replaces by key', () => {
    expect(BUILTIN_CATEGORIES).toHaveLength(19);
    expect(new Set(BUILTIN_CATEGORIES.map((c) => c.key)).size).toBe(19);
    const merged = mergeCategories([{ key: 'finance', fallback: 'Money', color: '#000', bg: '#fff' }]);
    expect(merged).toHaveLength(19);
    expect(merged.find((c) => c.key === 'finance')?.fallback).toBe('Money');
  });

  it.each([
    [{ category: 'security', type: 'finance.withdrawal' }, 'security'],
    [{ type: 'finance.withdrawal' }, 'finance.withdrawal'],
    [{ type: 'finance.refund' }, 'finance'],
    [{ category: 'nope', type: 'advertiser.unknown' }, 'advertiser'],
    [{ type: 'mystery.kind' }, null],
    [{ type: 'finance' }, 'finance'],
  ])('category of %j is %s', (notification, key) => {
    expect(categoryOf(notification, BUILTIN_CATEGORIES)?.key ?? null).toBe(key);
  });

  it.each([
    [undefined, ''],
    ['garbage', ''],
    [0, '刚刚'],
    [59_000, '刚刚'],
    [60_000, '1 分钟前'],
    [59 * 60_000, '59 分钟前'],
    [60 * 60_000, '1 小时前'],
    [23 * 3_600_000 + 59 * 60_000, '23 小时前'],
    // beyond a day: the local time
    [24 * 3_600_000, localTime(new Date(Date.parse('2026-03-01T12:00:00Z') - 24 * 3_600_000).toISOString())],
    [10 * 86_400_000, localTime('2026-02-19T12:00:00Z')],
  ])('relative time %s ago reads %j', (ago, text) => {
    const now = Date.parse('2026-03-01T12:00:00Z');
    const at = typeof ago === 'number' ? new Date(now - ago).toISOString() : ago;
    expect(relativeTime(at as string | undefined, now)).toBe(text);
  });

  it('writes a time as the local "YYYY-MM-DD HH:mm", nothing for none', () => {
    expect(localTime(new Date(2026, 0, 5, 7, 3, 59).toISOString())).toBe('2026-01-05 07:03');
    expect([localTime(undefined), localTime('soon')]).toEqual(['', '']);
  });

  it('caps the badge at 99+ and the seen-id window at its capacity', () => {
    expect([0, 99, 100, 150].map(countBadge)).toEqual(['0', '99', '99+', '99+']);
    const seen = new SeenIds(3);
    expect(['a', 'b', 'a', 'c', 'd'].map((id) => seen.add(id))).toEqual([true, true, false, true, true]);
    expect(seen.size).toBe(3);
    expect(seen.add('a')).toBe(true); // the oldest was forgotten
  });

  it.each([
    [{ link: 'https://ops.example/w/1' }, { kind: 'external', href: 'https://ops.example/w/1' }],
    [{ url: 'http://ops.example/' }, { kind: 'external', href: 'http://ops.example/' }],
    [{ link: '/withdrawal?id=1', url: 'https://x.example' }, { kind: 'app', path: '/withdrawal?id=1' }],
    [{ link: 'javascript:alert(1)' }, null],
    [{ link: 'data:text/html,hi' }, null],
    [{ link: '//evil.example/x' }, null],
    [{ link: '/\\evil.example' }, null],
    [{ link: 'lumora-launcher://product/x' }, null],
    [{ link: 42 }, null],
    [undefined, null],
  ])('target of %j is %j', (data, target) => {
    expect(notificationTarget(data as Record<string, unknown> | undefined)).toEqual(target);
  });
});

describe('notification adapter', () => {
  it('sends the requests with encoded ids and reads loose answers', async () => {
    const calls: Array<[string, string | undefined]> = [];
    const answers: unknown[] = [{ data: [note('1')], unread: 3 }, { count: 7 }, 5, 'odd'];
    const request = vi.fn(async (path: string, init?: RequestInit) => {
      calls.push([path, init?.method]);
      return answers.shift() as never;
    });
    const adapter = createNotificationAdapter({ request: request as never, origin: 'http://api.test', tokenProvider: () => 't', eventSource: null });
    expect(await adapter.list({ category: 'finance', unread: true })).toEqual({ data: [note('1')].map((n) => ({ ...n, createdAt: expect.any(String) })), total: 0, unread: 3 });
    expect(await adapter.unreadCount()).toBe(7);
    expect(await adapter.unreadCount()).toBe(5);
    expect(await adapter.unreadCount()).toBe(0);
    await adapter.markRead('a/../b?c');
    await adapter.remove('x y');
    await adapter.clear(true);
    await adapter.clear();
    expect(calls).toEqual([
      ['/notifications?category=finance&unread=true&limit=20', undefined],
      ['/notifications/unread-count', undefined],
      ['/notifications/unread-count', undefined],
      ['/notifications/unread-count', undefined],
      ['/notifications/a%2F..%2Fb%3Fc/read', 'PATCH'],
      ['/notifications/x%20y', 'DELETE'],
      ['/notifications/clear?onlyRead=true', 'DELETE'],
      ['/notifications/clear', 'DELETE'],
    ]);
    expect(adapter.subscribe).toBeUndefined();
  });

  it('opens the stream with the encoded token and hands on parsed messages', async () => {
    const sources: Array<{ url: string; init: unknown; source: EventSourceLike }> = [];
    const adapter = createNotificationAdapter({
      request: vi.fn() as never,
      origin: 'http://api.test/',
      tokenProvider: async () => 'a+b/c',
      eventSource: (url, init) => {
        const source: EventSourceLike = { onmessage: null, close: vi.fn() };
        sources.push({ url, init, source });
        return source;
      },
    });
    const onNotification = vi.fn();
    const onUnread = vi.fn();
    const stop = adapter.subscribe!({ onNotification, onUnread });
    await waitFor(() => expect(sources).toHaveLength(1));
    expect(sources[0].url).toBe('http://api.test/api/v1/notifications/stream?access_token=a%2Bb%2Fc');
    expect(sources[0].init).toEqual({ withCredentials: true });
    const send = (data: string) => sources[0].source.onmessage!({ data } as MessageEvent);
    send(JSON.stringify({ kind: 'notification', payload: note('9') }));
    send(JSON.stringify({ kind: 'unread', payload: { count: 4 } }));
    send(JSON.stringify({ kind: 'unread' }));
    send('not json');
    expect(onNotification).toHaveBeenCalledTimes(1);
    expect(onUnread.mock.calls).toEqual([[4], [0]]);
    stop();
    expect(sources[0].source.close).toHaveBeenCalled();

    // Closed before the token arrived: the source never opens.
    const stopEarly = adapter.subscribe!({ onNotification, onUnread });
    stopEarly();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(sources).toHaveLength(1);
  });
});

describe('NotificationBell', () => {
  it('shows 99+ on the bell and in the popover header', async () => {
    const { adapter } = memoryAdapter([note('1')], 150);
    (adapter.list as ReturnType<typeof vi.fn>).mockResolvedValue({ data: [note('1')], total: 1, unread: 150 });
    render(<NotificationBell adapter={adapter} pollMs={0} />);
    expect(await screen.findByTestId('notification-badge')).toHaveTextContent('99+');
    await userEvent.click(screen.getByRole('button', { name: /消息/ }));
    expect(await screen.findByTestId('notification-pill')).toHaveTextContent('99+');
    // Only messages, no alerts: no tabs.
    expect(screen.queryByRole('tab')).toBeNull();
  });

  it('lists and toasts a notification arriving twice over the stream once; the toast goes after 4.5 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { adapter, push } = memoryAdapter([], 0);
    render(<NotificationBell adapter={adapter} pollMs={0} />);
    push(note('s1', { severity: 'critical' }));
    expect(screen.getByTestId('notification-toast')).toHaveTextContent('title s1');
    act(() => vi.advanceTimersByTime(2000));
    push(note('s1', { severity: 'critical', title: 'title s1 again' }));
    act(() => vi.advanceTimersByTime(2600));
    expect(screen.queryByTestId('notification-toast')).toBeNull();
    vi.useRealTimers();

    (adapter.list as ReturnType<typeof vi.fn>).mockRejectedValue(new Error('offline'));
    await userEvent.click(screen.getByRole('button', { name: /消息/ }));
    const popover = await screen.findByRole('dialog', { name: '消息' });
    // A critical notification is an alert: tabs appear, starting on messages.
    expect(within(popover).getByRole('tab', { name: '消息' })).toHaveAttribute('aria-selected', 'true');
    expect(within(popover).queryAllByRole('button', { name: /title s1/ })).toHaveLength(0);
    await userEvent.click(within(popover).getByRole('tab', { name: '预警' }));
    expect(within(popover).getAllByRole('button', { name: /title s1/ })).toHaveLength(1);
    expect(within(popover).getByRole('button', { name: /title s1 again/ })).toBeInTheDocument();
  });

  it('marking read lowers the count but never below 0; a failure changes nothing', async () => {
    const { adapter, unread } = memoryAdapter([note('1'), note('2')], 1);
    render(<NotificationBell adapter={adapter} pollMs={0} />);
    await userEvent.click(screen.getByRole('button', { name: /消息/ }));
    const popover = await screen.findByRole('dialog', { name: '消息' });
    await waitFor(() => expect(screen.getByTestId('notification-badge')).toHaveTextContent('2'));
    unread(0);
    await userEvent.click(within(popover).getByRole('button', { name: /title 1/ }));
    expect(adapter.markRead).toHaveBeenCalledWith('1');
    expect(screen.queryByTestId('notification-badge')).toBeNull();
    // The click opened the centre on that notification.
    const centre = await screen.findByRole('dialog', { name: '消息中心' });
    expect(await within(centre).findByRole('heading', { name: 'title 1' })).toBeInTheDocument();
  });

  it('a failed mark-read leaves the row and the count as they were', async () => {
    const { adapter } = memoryAdapter([note('1')], 1);
    (adapter.markRead as ReturnType<typeof vi.fn>).mockRejectedValue(new Error('down'));
    render(<NotificationBell adapter={adapter} pollMs={0} onAction={() => true} />);
    await userEvent.click(screen.getByRole('button', { name: /消息/ }));
    const popover = await screen.findByRole('dialog', { name: '消息' });
    await userEvent.click(await within(popover).findByRole('button', { name: /title 1/ }));
    expect(screen.getByTestId('notification-badge')).toHaveTextContent('1');
  });
});

describe('NotificationCenter', () => {
  it('filters, shows the detail with a safe link, deletes and clears', async () => {
    const { adapter } = memoryAdapter([
      note('a', { data: { link: 'javascript:alert(1)', amount: '3.00' } }),
      note('b', { severity: 'warning', isRead: true, data: { url: 'https://ops.example/b' } }),
    ]);
    const onNavigate = vi.fn();
    const onClose = vi.fn();
    render(<NotificationCenter adapter={adapter} open onClose={onClose} onNavigate={onNavigate} initialSelectedId="a" />);
    const centre = screen.getByRole('dialog', { name: '消息中心' });
    expect(within(centre).getByText('加载中…')).toBeInTheDocument();
    await within(centre).findByRole('heading', { name: 'title a' });
    expect(within(centre).getByRole('tab', { name: '全部 2' })).toBeInTheDocument();
    expect(within(centre).getByRole('tab', { name: '预警 1' })).toBeInTheDocument();
    // The unsafe link gives no "前往处理"; the other entries form the table.
    expect(within(centre).queryByRole('link', { name: '前往处理' })).toBeNull();
    expect(within(centre).getByText('3.00')).toHaveClass('font-mono');

    await userEvent.click(within(centre).getByRole('button', { name: /^title b/ }));
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await userEvent.click(within(centre).getByRole('link', { name: '前往处理' }));
    expect(open).toHaveBeenCalledWith('https://ops.example/b', '_blank', 'noopener,noreferrer');

    await userEvent.click(within(centre).getByRole('tab', { name: '未读 1' }));
    expect(within(centre).queryByRole('button', { name: /^title b/ })).toBeNull();
    await userEvent.click(within(centre).getByRole('tab', { name: '全部 2' }));

    await userEvent.click(within(centre).getByRole('button', { name: '删除 title b' }));
    expect(adapter.remove).toHaveBeenCalledWith('b');
    expect(within(centre).queryByRole('heading', { name: 'title b' })).toBeNull();
    await userEvent.click(within(centre).getByRole('button', { name: '清空' }));
    expect(adapter.clear).toHaveBeenCalledWith(false);
    expect(within(centre).getByText('暂无消息')).toBeInTheDocument();
    expect(within(centre).getByRole('button', { name: '清空' })).toBeDisabled();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });

  it('follows an app path through the router', async () => {
    const { adapter } = memoryAdapter([note('a', { data: { link: '/withdrawal' } })]);
    const onNavigate = vi.fn();
    const onClose = vi.fn();
    render(<NotificationCenter adapter={adapter} open onClose={onClose} onNavigate={onNavigate} initialSelectedId="a" />);
    await userEvent.click(await screen.findByRole('link', { name: '前往处理' }));
    expect(onNavigate).toHaveBeenCalledWith('/withdrawal');
    expect(onClose).toHaveBeenCalled();
  });
});
