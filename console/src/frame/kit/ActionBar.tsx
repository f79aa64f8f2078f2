import type { ReactNode } from 'react';

export interface ActionBarProps {
  /** Accessible name of the group, e.g. "报表命令". */
  label: string;
  children: ReactNode;
  /** Where the buttons sit; "end" unless given. */
  align?: 'start' | 'end';
}

/** A named group of action buttons that wraps on narrow screens. */
export function ActionBar({ label, children, align = 'end' }: ActionBarProps) {
  return (
    <div role="group" aria-label={label} className={`flex flex-wrap items-center gap-2 ${align === 'end' ? 'justify-end' : 'justify-start'}`}>
      {children}
    </div>
  );
}
