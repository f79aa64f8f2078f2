import { useTranslation } from 'react-i18next';
import type { NotificationCategory } from './types';

/** A category shown as a small tag in its colours. */
export function CategoryTag({ category }: { category: NotificationCategory | null }) {
  const { t } = useTranslation('common');
  if (!category) return null;
  const text = category.labelKey ? t(category.labelKey, { defaultValue: category.fallback }) : category.fallback;
  return (
    <span
      data-category={category.key}
      className="inline-flex shrink-0 items-center rounded px-1.5 text-[11px] leading-4"
      style={{ color: category.color, background: category.bg }}
    >
      {text}
    </span>
  );
}

export function openExternal(href: string): void {
  // A new top-level window without an opener, never the console's own window.
  window.open(href, '_blank', 'noopener,noreferrer');
}
