import type { ReactNode } from 'react';
import { formatValue } from '../format';

/**
 * Marks text that came from a user (a campaign or app name, a saved view, a
 * note): it is shown exactly as typed. The auto-translation skips anything
 * under translate="no", attributes such as title and aria-label included, so a
 * name made of interface words ("Q3 sponsored traffic") is never rewritten.
 * The data attribute tells such text apart from codes in checks and styling.
 */
export const USER_TEXT_ATTRIBUTE = 'data-user-text';

/** Spread on an element (a table cell, a list item, a button named after a record) whose text and attributes are user data. */
export const userTextProps = { translate: 'no', [USER_TEXT_ATTRIBUTE]: '' } as const;

export interface UserTextProps {
  /** The user's text, through formatValue ("--" when missing). */
  value?: unknown;
  /** Content to show instead of `value` (for instance a name with its highlighted part). */
  children?: ReactNode;
  className?: string;
  /** Shows the text in a tooltip too (for truncated names). */
  withTitle?: boolean;
}

/** A user's text, shown exactly as typed and never translated. */
export function UserText({ value, children, className, withTitle = false }: UserTextProps) {
  const text = formatValue(value);
  return (
    <span {...userTextProps} className={className} title={withTitle ? text : undefined}>
      {children ?? text}
    </span>
  );
}
