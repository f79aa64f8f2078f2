import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { applyProductTheme, setProductId } from 'lumora-shell';
import { ConsoleRoot, PRODUCT_ID } from './ConsoleRoot';
import { initConsoleI18n } from './i18n';
import './index.css';

// Start-up, once per page load and in this order: translations, product settings,
// then the root. Components wait (suspense) for their locale files, so rendering
// does not wait for the translation set-up to finish.
void initConsoleI18n();
setProductId(PRODUCT_ID);
applyProductTheme(PRODUCT_ID);

const container = document.getElementById('root');
if (!container) throw new Error('the console needs an element with id "root"');
createRoot(container).render(
  <StrictMode>
    <ConsoleRoot />
  </StrictMode>,
);
