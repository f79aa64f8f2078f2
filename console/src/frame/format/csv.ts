/**
 * One CSV field. Fields holding a double quote, a comma, a line feed or a
 * carriage return are quoted with inner quotes doubled. Text that a
 * spreadsheet would run as a formula (leading "=", "+", "-", "@", tab or
 * carriage return) gets a leading apostrophe so it opens as plain text;
 * numbers such as "-3.00", "-1,234.50" or "+1e3" are left as they are.
 */
const FORMULA_START = /^[=+\-@\t\r]/;
// Signed numbers as formatters write them: digits with any locale's group and
// decimal marks, an optional exponent or percent sign. None of these can call a function.
const PLAIN_NUMBER = /^[+-]?(\d[\d,.\u00a0\u202f ]*|\.\d+)([eE][+-]?\d+)?%?$/;
const NEEDS_QUOTES = /["\n\r,]/;

export function csvField(text: string): string {
  let field = String(text ?? '');
  if (FORMULA_START.test(field) && !PLAIN_NUMBER.test(field)) field = `'${field}`;
  if (NEEDS_QUOTES.test(field)) return `"${field.replace(/"/g, '""')}"`;
  return field;
}

/** One CSV line from already formatted cells. */
export function csvRow(cells: readonly string[]): string {
  return cells.map(csvField).join(',');
}
