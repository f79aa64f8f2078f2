import { useLocation } from 'react-router';
import { useTranslation } from 'react-i18next';
import { findPage } from '../routes';

// Stand-in for a page: names the page of the current path.
export default function PageRoute() {
  const { t } = useTranslation('nav');
  const { pathname } = useLocation();
  const page = findPage(pathname);
  return (
    <section data-testid="placeholder-page" data-path={pathname} className="min-h-full">
      <h2 className="text-large font-semibold">{page ? t(page.navKey) : pathname}</h2>
      <p className="mt-2 text-small text-default-500">{pathname}</p>
    </section>
  );
}
