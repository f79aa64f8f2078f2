import type { ReactNode } from 'react';
import { useWriteBlock } from '../connectivity';

export interface ActionBarProps {
  /** Accessible name of the group, e.g. "报表命令". */
  label: string;
  children: ReactNode;
  /** Where the buttons sit; "end" unless given. */
  align?: 'start' | 'end';
  /**
   * The bar holds no action that sends a change (only views, exports of what
   * is shown and the like), so it stays usable while the backend is unreachable.
   */
  readOnly?: boolean;
}

/**
 * A named group of action buttons that wraps on narrow screens. While the
 * backend cannot be reached the whole group is disabled (a disabled fieldset
 * disables every button inside it, however the page wrote it) and says why.
 */
export function ActionBar({ label, children, align = 'end', readOnly = false }: ActionBarProps) {
  const blocked = useWriteBlock();
  const disabled = !readOnly && blocked !== null;
  return (
    <fieldset
      aria-label={label}
      disabled={disabled}
      title={disabled ? blocked : undefined}
      data-writes-blocked={disabled ? '' : undefined}
      className={`m-0 flex min-w-0 flex-wrap items-center gap-2 border-0 p-0 [&_button:disabled]:cursor-not-allowed [&_button:disabled]:opacity-50 ${align === 'end' ? 'justify-end' : 'justify-start'}`}
    >
      {children}
      {disabled ? <span className="text-tiny text-warning-700">{blocked}</span> : null}
    </fieldset>
  );
}
