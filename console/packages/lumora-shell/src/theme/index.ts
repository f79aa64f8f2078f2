export * from './palette';
export * from './productTheme';
export * from './themeState';
export { ThemeProvider, useTheme, type ThemeContextValue } from './ThemeProvider';
export { ThemeToggle } from './ThemeToggle';
