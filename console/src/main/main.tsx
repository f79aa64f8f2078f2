import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { setProductId } from 'lumora-auth';
import { applyProductTheme, applyResolvedTheme, readThemePreference, resolveTheme, systemPrefersDark } from 'lumora-shell';
import { ConsoleRoot } from './ConsoleRoot';
import { PRODUCT_ID } from '../frame/shell/product';
import { initConsoleI18n } from './i18n';
import './index.css';

// Start-up, once per page load: translations, the product (default product of the
// sign-in layer, and its theme), then the root. Components wait (suspense) for their
// locale files, so rendering does not wait for the translation set-up to finish.
void initConsoleI18n();
// The interface glossary is compiled on first use by the frame's translator, so the
// sign-in screens never download the pages' glossaries.
setProductId(PRODUCT_ID);
applyProductTheme(PRODUCT_ID);
// Light or dark before the first paint; the theme provider keeps it current afterwards.
applyResolvedTheme(resolveTheme(readThemePreference(), systemPrefersDark()));

const container = document.getElementById('root');
if (!container) throw new Error('the console needs an element with id "root"');
createRoot(container).render(
  <StrictMode>
    <ConsoleRoot />
  </StrictMode>,
);
