import './shared/testEnvironment';
import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../api/monetizationApi';
import { CurrentPageContext } from '../frame/currentPage';
import { PAGE_AREAS } from './index';
import { placeholderPage } from './shared/placeholder';

// jsdom has no canvas for the chart library.
vi.mock('../frame/kit/ChartCanvas', () => ({ ChartCanvas: () => <div data-testid="chart" /> }));

const never = () => new Promise<never>(() => {});
const api = new Proxy({}, { get: () => never }) as MonetizationApi;

describe('built supply pages', { timeout: 30_000 }, () => {
  it.each([
    ['home', 'platform 首页'],
    ['report', 'merchant 报表'],
  ] as const)('%s loads its own module', async (id, name) => {
    const entry = PAGE_AREAS.supply.find((page) => page.id === id)!;
    const { default: Page } = await entry.load();
    const view = name.split(' ')[0] as 'platform' | 'merchant';
    render(
      <MemoryRouter>
        <Page view={view} api={api} apiBase="http://127.0.0.1:8787/api/v1" scopes={[]} />
      </MemoryRouter>,
    );
    expect(await screen.findByRole('region', { name }, { timeout: 20_000 })).toBeInTheDocument();
  });
});

describe('a page not built yet', () => {
  it('shows the page kit, the focus strip of its entry and a notice naming the page', async () => {
    const entry = { ...PAGE_AREAS.supply.find((page) => page.id === 'networks')!, load: placeholderPage };
    const { default: Page } = await entry.load();
    render(
      <CurrentPageContext.Provider value={entry}>
        <Page view="platform" api={api} apiBase="x" scopes={[]} />
      </CurrentPageContext.Provider>,
    );
    expect(screen.getByRole('region', { name: 'platform 广告源库' })).toBeInTheDocument();
    expect(screen.getByText('本页重点')).toBeInTheDocument();
    expect(screen.getByText('可接入广告源')).toBeInTheDocument();
    expect(screen.getByTestId('page-placeholder')).toHaveAttribute('data-path', '/networks');
    expect(screen.getByText('页面建设中：广告源库')).toBeInTheDocument();
  });
});
