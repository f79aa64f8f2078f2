import { formatMoney, formatMoneyFull, formatRelativeTime, isoTimeText, PLACEHOLDER, plainText } from '../format';
import { userTextProps } from './UserText';

/**
 * Marks a code (an id, a key, a key prefix, a network or metric code): shown
 * as it is, never translated, and told apart from interface words by checks.
 */
export const CODE_ATTRIBUTE = 'data-code';

/** Spread on an element whose whole text is a code. */
export const codeProps = { translate: 'no', [CODE_ATTRIBUTE]: '' } as const;

export interface CodeTextProps {
  value: unknown;
  className?: string;
}

/** An id or key in monospace; "--" when missing. */
export function CodeText({ value, className }: CodeTextProps) {
  const text = value === null || value === undefined || value === '' ? PLACEHOLDER : plainText(value);
  return (
    <code {...codeProps} className={`font-mono text-tiny ${className ?? ''}`.trim()}>
      {text}
    </code>
  );
}

export interface MoneyTextProps {
  /** A number or the service's decimal text ("1130.130000"). */
  amount: unknown;
  currency?: string;
  className?: string;
}

/** An amount rounded to cents, with the full-precision amount in the tooltip. */
export function MoneyText({ amount, currency = 'USD', className }: MoneyTextProps) {
  const text = formatMoney(amount, currency);
  return (
    <span className={`tabular-nums ${className ?? ''}`.trim()} title={text === PLACEHOLDER ? undefined : formatMoneyFull(amount, currency)}>
      {text}
    </span>
  );
}

export interface TimeTextProps {
  /** A date-time text from the service or a Date. */
  value: unknown;
  /** The moment "now" is taken as; the render time when not given. */
  now?: Date;
  className?: string;
}

/** A moment in local time, relative within the last day ("3 分钟前"), with the exact ISO time in the tooltip. */
export function TimeText({ value, now, className }: TimeTextProps) {
  const iso = isoTimeText(value);
  const text = formatRelativeTime(value, now);
  if (text === PLACEHOLDER || iso === '' || Number.isNaN(Date.parse(iso))) return <span className={className}>{text}</span>;
  return (
    <time dateTime={iso} title={iso} className={className}>
      {text}
    </time>
  );
}

export interface NamedRecordProps {
  /** The record's name as its owner typed it. */
  name: unknown;
  /** The record's id, shown under the name (or alone when there is no name). */
  id: unknown;
  className?: string;
}

/** A record named by its name, with its id as secondary text. */
export function NamedRecord({ name, id, className }: NamedRecordProps) {
  const hasName = typeof name === 'string' ? name.trim() !== '' : name !== null && name !== undefined;
  const hasId = id !== null && id !== undefined && id !== '';
  if (!hasName) return <CodeText value={id} className={className} />;
  return (
    <span className={`inline-flex flex-col ${className ?? ''}`.trim()}>
      <span {...userTextProps}>{plainText(name)}</span>
      {hasId ? <CodeText value={id} className="text-default-500" /> : null}
    </span>
  );
}
