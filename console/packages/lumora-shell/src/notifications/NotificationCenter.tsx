import { Trash2, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CategoryTag, openExternal } from './parts';
import {
  categoryOf,
  detailEntries,
  kindOf,
  mergeCategories,
  notificationTarget,
  prependNotification,
  localTime,
  relativeTime,
  severityDot,
} from './model';
import type { NotificationAdapter, NotificationCategory, ShellNotification } from './types';

export interface NotificationCenterProps {
  adapter: NotificationAdapter;
  open: boolean;
  onClose: () => void;
  categories?: readonly NotificationCategory[];
  accent?: string;
  initialSelectedId?: string | null;
  /** Decides what an action does; answering true closes the centre. */
  onAction?: (notification: ShellNotification) => boolean | void | Promise<boolean | void>;
  /** Follows a path inside the console (the router's navigate). */
  onNavigate?: (path: string) => void;
}

type Filter = 'all' | 'unread' | 'alerts';

/** The full list of notifications with filters, detail and actions, in a modal. */
export function NotificationCenter({
  adapter,
  open,
  onClose,
  categories,
  accent = '#4f46e5',
  initialSelectedId,
  onAction,
  onNavigate,
}: NotificationCenterProps) {
  const { t } = useTranslation('common');
  const table = useMemo(() => mergeCategories(categories), [categories]);
  const [items, setItems] = useState<ShellNotification[]>([]);
  const [loading, setLoading] = useState(false);
  const [filter, setFilter] = useState<Filter>('all');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const dialogRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return undefined;
    let current = true;
    setLoading(true);
    setFilter('all');
    setSelectedId(initialSelectedId ?? null);
    adapter
      .list({ limit: 100 })
      .then(
        (page) => {
          if (current) setItems(page.data);
        },
        () => {
          // keep the rows shown before
        },
      )
      .finally(() => {
        if (current) setLoading(false);
      });
    const stop = adapter.subscribe?.({
      onNotification: (item) => current && setItems((list) => prependNotification(list, item)),
      onUnread: () => {},
    });
    return () => {
      current = false;
      stop?.();
    };
  }, [open, adapter, initialSelectedId]);

  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    dialogRef.current?.focus();
    return () => window.removeEventListener('keydown', onKey);
  }, [open, onClose]);

  if (!open) return null;

  const unread = items.filter((item) => !item.isRead).length;
  const alerts = items.filter((item) => kindOf(item) === 'alerts');
  const shown = filter === 'unread' ? items.filter((item) => !item.isRead) : filter === 'alerts' ? alerts : items;
  const selected = items.find((item) => item.id === selectedId) ?? null;

  const markRead = async (item: ShellNotification) => {
    if (item.isRead) return;
    try {
      await adapter.markRead(item.id);
      setItems((list) => list.map((other) => (other.id === item.id ? { ...other, isRead: true } : other)));
    } catch {
      // unchanged
    }
  };
  const remove = async (item: ShellNotification) => {
    try {
      await adapter.remove(item.id);
      setItems((list) => list.filter((other) => other.id !== item.id));
      setSelectedId((id) => (id === item.id ? null : id));
    } catch {
      // unchanged
    }
  };
  const markAll = async () => {
    try {
      await adapter.markAllRead();
      setItems((list) => list.map((item) => ({ ...item, isRead: true })));
    } catch {
      // unchanged
    }
  };
  const clearAll = async () => {
    try {
      await adapter.clear(false);
      setItems([]);
      setSelectedId(null);
    } catch {
      // unchanged
    }
  };

  const filters: Array<[Filter, string, number]> = [
    ['all', t('all', { defaultValue: '全部' }), items.length],
    ['unread', t('unread', { defaultValue: '未读' }), unread],
    ['alerts', t('alertTab', { defaultValue: '预警' }), alerts.length],
  ];
  const target = selected ? notificationTarget(selected.data) : null;
  const title = t('notifications', { defaultValue: '消息中心' });

  return (
    <div
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/40 backdrop-blur-sm"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        className="flex flex-col overflow-hidden rounded-large border shadow-large outline-none"
        style={{
          width: 'min(920px, 94vw)',
          height: 'min(640px, 88vh)',
          background: 'var(--color-content1)',
          borderColor: 'var(--color-divider)',
        }}
      >
        <div className="flex items-center gap-3 border-b px-4 py-3" style={{ borderColor: 'var(--color-divider)' }}>
          <h2 className="text-medium font-semibold text-foreground">{title}</h2>
          <span className="text-tiny text-default-500">
            {unread > 0 ? `${unread} ${t('unread', { defaultValue: '未读' })}` : t('allCaughtUp', { defaultValue: '已全部读完' })}
          </span>
          <div className="ml-auto flex items-center gap-2">
            <button type="button" disabled={unread === 0} onClick={() => void markAll()} className="rounded-small px-2 py-1 text-small hover:bg-default-100 disabled:opacity-40">
              {t('markAllRead', { defaultValue: '全部已读' })}
            </button>
            <button
              type="button"
              disabled={items.length === 0}
              onClick={() => void clearAll()}
              className="rounded-small px-2 py-1 text-small text-danger hover:bg-danger-50 disabled:opacity-40"
            >
              {t('clearAll', { defaultValue: '清空' })}
            </button>
            <button type="button" aria-label={t('close', { defaultValue: '关闭' })} onClick={onClose} className="rounded-small p-1 hover:bg-default-100">
              <X size={16} aria-hidden />
            </button>
          </div>
        </div>
        <div role="tablist" className="flex gap-1 border-b px-4 py-2" style={{ borderColor: 'var(--color-divider)' }}>
          {filters.map(([key, text, count]) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={filter === key}
              onClick={() => setFilter(key)}
              className="rounded-small px-2 py-1 text-small"
              style={filter === key ? { background: `${accent}1F`, color: accent } : undefined}
            >
              {text} {count}
            </button>
          ))}
        </div>
        <div className="flex min-h-0 flex-1">
          <ul
            aria-label={title}
            className="min-h-0 overflow-y-auto border-r"
            style={{ width: selected ? '46%' : '100%', borderColor: 'var(--color-divider)' }}
          >
            {loading ? (
              <li className="p-6 text-center text-small text-default-500">{t('loading', { defaultValue: '加载中…' })}</li>
            ) : shown.length === 0 ? (
              <li className="p-6 text-center text-small text-default-500">{t('noNotifications', { defaultValue: '暂无消息' })}</li>
            ) : (
              shown.map((item) => (
                <li key={item.id} className="group relative">
                  <button
                    type="button"
                    data-notification-id={item.id}
                    aria-current={item.id === selectedId ? 'true' : undefined}
                    onClick={() => {
                      setSelectedId(item.id);
                      void markRead(item);
                    }}
                    className="flex w-full flex-col gap-0.5 px-4 py-2 text-left hover:bg-default-100"
                    style={item.id === selectedId ? { background: 'var(--color-default-100)' } : undefined}
                  >
                    <span className="flex items-center gap-2">
                      {!item.isRead ? <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: severityDot(item.severity, accent) }} /> : null}
                      <span className={`truncate text-small ${item.isRead ? '' : 'font-semibold'}`}>{item.title}</span>
                      <CategoryTag category={categoryOf(item, table)} />
                      <span className="ml-auto shrink-0 text-tiny text-default-400">{relativeTime(item.createdAt)}</span>
                    </span>
                    <span className="line-clamp-1 text-tiny text-default-500">{item.body}</span>
                  </button>
                  <button
                    type="button"
                    aria-label={`${t('delete', { defaultValue: '删除' })} ${item.title}`}
                    onClick={() => void remove(item)}
                    className="absolute right-2 top-2 hidden rounded-small p-1 text-danger hover:bg-danger-50 group-focus-within:block group-hover:block"
                  >
                    <Trash2 size={14} aria-hidden />
                  </button>
                </li>
              ))
            )}
          </ul>
          {selected ? (
            <section aria-label={selected.title} className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-4">
              <div className="flex items-center gap-2 text-tiny text-default-500">
                <span className="h-2 w-2 rounded-full" style={{ background: severityDot(selected.severity, accent) }} />
                <CategoryTag category={categoryOf(selected, table)} />
                <time dateTime={selected.createdAt} title={selected.createdAt}>
                  {localTime(selected.createdAt)}
                </time>
              </div>
              <h3 className="text-medium font-semibold text-foreground">{selected.title}</h3>
              <p className="whitespace-pre-wrap text-small text-default-600">{selected.body}</p>
              {detailEntries(selected.data).length > 0 ? (
                <table className="text-small">
                  <tbody>
                    {detailEntries(selected.data).map(([key, value]) => (
                      <tr key={key}>
                        <th scope="row" className="pr-3 text-left font-normal text-default-500">
                          {key}
                        </th>
                        <td className="font-mono">{value}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              ) : null}
              <div className="mt-auto flex flex-wrap gap-2">
                {onAction && selected.data && 'action' in selected.data ? (
                  <button
                    type="button"
                    onClick={async () => {
                      if ((await onAction(selected)) === true) onClose();
                    }}
                    className="rounded-small px-3 py-1 text-small text-white"
                    style={{ background: accent }}
                  >
                    {t('viewDetails', { defaultValue: '查看详情' })}
                  </button>
                ) : null}
                {target?.kind === 'external' ? (
                  <a href={target.href} target="_blank" rel="noopener noreferrer" onClick={(event) => { event.preventDefault(); openExternal(target.href); }} className="rounded-small border px-3 py-1 text-small" style={{ borderColor: accent, color: accent }}>
                    {t('goTo', { defaultValue: '前往处理' })}
                  </a>
                ) : null}
                {target?.kind === 'app' ? (
                  <a
                    href={target.path}
                    onClick={(event) => {
                      event.preventDefault();
                      onClose();
                      if (onNavigate) onNavigate(target.path);
                      else window.history.pushState(null, '', target.path);
                    }}
                    className="rounded-small border px-3 py-1 text-small"
                    style={{ borderColor: accent, color: accent }}
                  >
                    {t('goTo', { defaultValue: '前往处理' })}
                  </a>
                ) : null}
                <button type="button" onClick={() => void remove(selected)} className="rounded-small px-3 py-1 text-small text-danger hover:bg-danger-50">
                  {t('delete', { defaultValue: '删除' })}
                </button>
                <button type="button" onClick={() => setSelectedId(null)} className="rounded-small px-3 py-1 text-small hover:bg-default-100">
                  {t('close', { defaultValue: '关闭' })}
                </button>
              </div>
            </section>
          ) : null}
        </div>
      </div>
    </div>
  );
}
