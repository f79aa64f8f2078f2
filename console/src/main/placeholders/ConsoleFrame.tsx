import { NavLink, Outlet, useLocation } from 'react-router';
import { useTranslation } from 'react-i18next';
import { useLanguageSwitch } from '../language';
import { HOME_PAGE, PAGE_ROUTES } from '../routes';

// Stand-in for the console frame: header, a plain list of every page route and the
// outlet, enough to move between routes and see which one is active.
export default function ConsoleFrame() {
  const { t } = useTranslation(['common', 'nav']);
  const { pathname } = useLocation();
  const languageSwitch = useLanguageSwitch();
  const pages = [HOME_PAGE, ...PAGE_ROUTES];
  return (
    <div data-testid="placeholder-frame" data-active-path={pathname} className="flex min-h-screen flex-col">
      <header className="flex items-center gap-3 border-b border-default-200 px-6 py-3">
        <img src="/assets/lumora-logo.svg" alt="" width={28} height={28} />
        <div className="flex flex-col">
          <span className="font-semibold">{t('app.name')}</span>
          <span className="text-tiny text-default-500">{t('app.subtitle')}</span>
        </div>
        <button
          type="button"
          data-key={languageSwitch.key}
          onClick={() => void languageSwitch.onSwitch()}
          className="ml-auto rounded-medium border border-default-200 px-3 py-1 text-small hover:bg-default-100"
        >
          {languageSwitch.label}
        </button>
      </header>
      <div className="flex flex-1">
        <nav aria-label="pages" className="w-56 shrink-0 border-r border-default-200 p-3">
          <ul className="flex flex-col gap-1">
            {pages.map((page) => (
              <li key={page.path}>
                <NavLink
                  to={page.path}
                  end
                  className={({ isActive }) =>
                    `block rounded-small px-2 py-1 text-small ${isActive ? 'bg-primary-100 text-primary-700' : 'text-default-700 hover:bg-default-100'}`
                  }
                >
                  {t(page.navKey, { ns: 'nav' })}
                </NavLink>
              </li>
            ))}
          </ul>
        </nav>
        <main className="flex-1 p-6">
          <Outlet />
        </main>
      </div>
    </div>
  );
}
