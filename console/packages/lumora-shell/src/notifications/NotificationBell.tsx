import { Bell } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NotificationCenter } from './NotificationCenter';
import { CategoryTag } from './parts';
import {
  SeenIds,
  categoryOf,
  countBadge,
  kindOf,
  mergeCategories,
  prependNotification,
  relativeTime,
  severityDot,
  toastBorder,
} from './model';
import type { NotificationAdapter, NotificationCategory, NotificationKind, ShellNotification } from './types';

export const TOAST_MS = 4500;
export const STREAM_KEEP = 50;
export const SEEN_CAPACITY = 500;

export interface NotificationBellProps {
  adapter: NotificationAdapter;
  categories?: readonly NotificationCategory[];
  onViewAll?: () => void;
  /** Decides what opening a notification does; answering true ends there. */
  onAction?: (notification: ShellNotification) => boolean | void | Promise<boolean | void>;
  onNavigate?: (path: string) => void;
  accent?: string;
  pollMs?: number;
  mutedColor?: string;
}

/** The top bar's bell: unread badge, popover list, live toast and the centre. */
export function NotificationBell({
  adapter,
  categories,
  onViewAll,
  onAction,
  onNavigate,
  accent = '#4f46e5',
  pollMs = 30_000,
  mutedColor = '#64748b',
}: NotificationBellProps) {
  const { t } = useTranslation('common');
  const table = useMemo(() => mergeCategories(categories), [categories]);
  const [unread, setUnread] = useState(0);
  const [items, setItems] = useState<ShellNotification[]>([]);
  const [open, setOpen] = useState(false);
  const [tab, setTab] = useState<NotificationKind>('messages');
  const [toast, setToast] = useState<ShellNotification | null>(null);
  const [centre, setCentre] = useState<{ open: boolean; selected: string | null }>({ open: false, selected: null });
  const [hover, setHover] = useState(false);
  const seen = useRef(new SeenIds(SEEN_CAPACITY));
  const toastTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const wrapper = useRef<HTMLDivElement>(null);

  const refreshCount = useCallback(() => {
    adapter.unreadCount().then(
      (count) => setUnread(count),
      () => {},
    );
  }, [adapter]);

  useEffect(() => {
    refreshCount();
    if (!pollMs) return undefined;
    const timer = setInterval(refreshCount, pollMs);
    return () => clearInterval(timer);
  }, [refreshCount, pollMs]);

  useEffect(() => {
    if (!adapter.subscribe) return undefined;
    const stop = adapter.subscribe({
      onUnread: (count) => setUnread(count),
      onNotification: (item) => {
        setItems((list) => prependNotification(list, item, STREAM_KEEP));
        if (seen.current.add(item.id)) {
          setToast(item);
          if (toastTimer.current) clearTimeout(toastTimer.current);
          toastTimer.current = setTimeout(() => setToast(null), TOAST_MS);
        }
      },
    });
    return () => {
      stop();
      if (toastTimer.current) clearTimeout(toastTimer.current);
    };
  }, [adapter]);

  useEffect(() => {
    if (!open) return undefined;
    let current = true;
    adapter.list({ limit: 20 }).then(
      (page) => {
        if (!current) return;
        setItems(page.data);
        setUnread(page.unread);
        for (const item of page.data) seen.current.add(item.id);
      },
      () => {},
    );
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    const onPointer = (event: PointerEvent) => {
      if (wrapper.current && !wrapper.current.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPointer);
    return () => {
      current = false;
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPointer);
    };
  }, [open, adapter]);

  const markRead = async (item: ShellNotification) => {
    if (item.isRead) return;
    try {
      await adapter.markRead(item.id);
      setItems((list) => list.map((other) => (other.id === item.id ? { ...other, isRead: true } : other)));
      setUnread((count) => Math.max(0, count - 1));
    } catch {
      // unchanged
    }
  };
  const markAll = async () => {
    try {
      await adapter.markAllRead();
      setItems((list) => list.map((item) => ({ ...item, isRead: true })));
      setUnread(0);
    } catch {
      // unchanged
    }
  };
  const openCentre = (selected: string | null) => {
    if (onViewAll) onViewAll();
    else setCentre({ open: true, selected });
  };
  /** Row or toast: mark read, let the caller decide, else show it in the centre. */
  const openItem = async (item: ShellNotification) => {
    await markRead(item);
    if (onAction && (await onAction(item)) === true) {
      setOpen(false);
      return;
    }
    setOpen(false);
    openCentre(item.id);
  };

  const hasAlerts = items.some((item) => kindOf(item) === 'alerts');
  const shown = hasAlerts ? items.filter((item) => kindOf(item) === tab) : items;
  const title = t('notifications', { defaultValue: '消息' });

  return (
    <div ref={wrapper} className="relative">
      <button
        type="button"
        aria-haspopup="dialog"
        aria-expanded={open}
        onMouseEnter={() => setHover(true)}
        onMouseLeave={() => setHover(false)}
        onClick={() => setOpen((value) => !value)}
        className="relative flex h-8 w-8 items-center justify-center rounded-medium hover:bg-default-100"
        style={{ color: hover ? accent : mutedColor }}
      >
        <Bell size={18} aria-hidden />
        {/* Named by its content, so the unread count a sighted user sees is part of the
            name a screen reader or voice control uses ("消息 3"). */}
        <span className="sr-only">{title}</span>
        {unread > 0 ? (
          <span
            data-testid="notification-badge"
            className="absolute -right-1 -top-1 min-w-4 rounded-full bg-[#ef4444] px-1 text-center text-[10px] font-semibold leading-4 text-white"
          >
            {countBadge(unread)}
          </span>
        ) : null}
      </button>
      {open ? (
        <div
          role="dialog"
          aria-label={title}
          className="absolute right-0 top-full z-50 mt-2 flex flex-col overflow-hidden rounded-large border shadow-large"
          style={{ width: 392, background: 'var(--color-content1)', borderColor: 'var(--color-divider)' }}
        >
          <div className="flex items-center gap-2 border-b px-3 py-2" style={{ borderColor: 'var(--color-divider)' }}>
            <span className="text-small font-semibold text-foreground">{title}</span>
            {unread > 0 ? (
              <span data-testid="notification-pill" className="rounded-full px-1.5 text-tiny" style={{ background: accent, color: 'var(--color-primary-foreground, #fff)' }}>
                {countBadge(unread)}
              </span>
            ) : null}
            <button type="button" onClick={() => void markAll()} className="ml-auto text-tiny hover:underline" style={{ color: accent }}>
              {t('markAllRead', { defaultValue: '全部已读' })}
            </button>
          </div>
          {hasAlerts ? (
            <div role="tablist" className="flex gap-1 px-3 pt-2">
              {(
                [
                  ['messages', t('msgTab', { defaultValue: '消息' })],
                  ['alerts', t('alertTab', { defaultValue: '预警' })],
                ] as Array<[NotificationKind, string]>
              ).map(([key, text]) => (
                <button
                  key={key}
                  type="button"
                  role="tab"
                  aria-selected={tab === key}
                  onClick={() => setTab(key)}
                  className="rounded-small px-2 py-0.5 text-small"
                  style={tab === key ? { background: `${accent}1F`, color: accent } : undefined}
                >
                  {text}
                </button>
              ))}
            </div>
          ) : null}
          <ul className="overflow-y-auto" style={{ maxHeight: 392 }}>
            {shown.length === 0 ? (
              <li className="p-6 text-center text-small text-default-500">{t('noNotifications', { defaultValue: '暂无消息' })}</li>
            ) : (
              shown.map((item) => (
                <li key={item.id}>
                  <button
                    type="button"
                    data-notification-id={item.id}
                    onClick={() => void openItem(item)}
                    className="flex w-full gap-2 px-3 py-2 text-left hover:bg-default-100"
                  >
                    <span
                      className="mt-1.5 h-2 w-2 shrink-0 rounded-full"
                      style={{ background: item.isRead ? 'transparent' : severityDot(item.severity, accent) }}
                    />
                    <span className="flex min-w-0 flex-1 flex-col gap-0.5">
                      <span className="flex items-center gap-2">
                        <span className={`truncate text-small ${item.isRead ? '' : 'font-semibold'}`}>{item.title}</span>
                        <CategoryTag category={categoryOf(item, table)} />
                      </span>
                      <span className="line-clamp-2 text-tiny text-default-500">{item.body}</span>
                      <span className="text-[11px] text-default-400">{relativeTime(item.createdAt)}</span>
                    </span>
                  </button>
                </li>
              ))
            )}
          </ul>
          <button
            type="button"
            onClick={() => {
              setOpen(false);
              openCentre(null);
            }}
            className="border-t px-3 py-2 text-center text-small hover:bg-default-100"
            style={{ borderColor: 'var(--color-divider)', color: accent }}
          >
            {t('viewAll', { defaultValue: '查看全部 →' })}
          </button>
        </div>
      ) : null}
      {toast ? (
        <div
          role="button"
          tabIndex={0}
          data-testid="notification-toast"
          onClick={() => {
            const item = toast;
            setToast(null);
            void openItem(item);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter' || event.key === ' ') {
              event.preventDefault();
              const item = toast;
              setToast(null);
              void openItem(item);
            }
          }}
          className="lumora-toast-in fixed z-[70] flex cursor-pointer flex-col gap-0.5 rounded-medium border px-3 py-2 shadow-large"
          style={{
            top: 56,
            right: 16,
            width: 320,
            background: 'var(--color-content1)',
            borderColor: 'var(--color-divider)',
            borderLeft: `3px solid ${toastBorder(toast.severity, accent)}`,
          }}
        >
          <span className="text-small font-semibold text-foreground">{toast.title}</span>
          <span className="line-clamp-2 text-tiny text-default-500">{toast.body}</span>
        </div>
      ) : null}
      <NotificationCenter
        adapter={adapter}
        open={centre.open}
        onClose={() => {
          setCentre({ open: false, selected: null });
          refreshCount();
        }}
        categories={categories}
        accent={accent}
        initialSelectedId={centre.selected}
        onAction={onAction}
        onNavigate={onNavigate}
      />
    </div>
  );
}
