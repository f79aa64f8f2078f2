export interface DateRange {
  from: string;
  to: string;
}

/**
 * The last `days` calendar days up to now (local calendar arithmetic), both
 * ends written as the UTC calendar date YYYY-MM-DD.
 */
export function defaultDateRange(days = 30, now: Date = new Date()): DateRange {
  const to = new Date(now.getTime());
  const from = new Date(now.getTime());
  from.setDate(from.getDate() - days);
  return { from: from.toISOString().slice(0, 10), to: to.toISOString().slice(0, 10) };
}
