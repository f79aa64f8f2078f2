/** The slot theme a publisher may pass to the embed script: a few short style texts. */

export const THEME_KEYS = ['bg', 'fg', 'accent', 'radius', 'font'] as const;
export type ThemeKey = (typeof THEME_KEYS)[number];
export type Theme = Partial<Record<ThemeKey, string>>;

// Letters, digits, '#', space, ',', '.', '%', '(', ')', the apostrophe, U+2019 and '-'; 1 to 120 of them.
const ALLOWED = /^[A-Za-z0-9# ,.%()'\u2019-]{1,120}$/;
const URL_CALL = /url\s*\(/i;

/** The kept values, trimmed, in key order; anything blank, too long, outside the set or loading a url() is dropped. */
export function sanitizeTheme(values?: Partial<Record<ThemeKey, unknown>> | null): Theme {
  const theme: Theme = {};
  if (!values) return theme;
  for (const key of THEME_KEYS) {
    const value = values[key];
    if (typeof value !== 'string' || value.trim() === '') continue;
    if (!ALLOWED.test(value) || URL_CALL.test(value)) continue;
    theme[key] = value.trim();
  }
  return theme;
}
