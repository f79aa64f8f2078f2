import './shared/testEnvironment';
import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../api/monetizationApi';
import { SUPPLY_PAGES } from './index';

// jsdom has no canvas for the chart library.
vi.mock('../frame/kit/ChartCanvas', () => ({ ChartCanvas: () => <div data-testid="chart" /> }));

const never = () => new Promise<never>(() => {});
const api = new Proxy({}, { get: () => never }) as MonetizationApi;

describe('lazy supply pages', { timeout: 30_000 }, () => {
  it.each([
    ['home', 'platform 首页'],
    ['report', 'merchant 报表'],
  ] as const)('%s loads its module on first render', async (id, name) => {
    const Page = SUPPLY_PAGES[id]!;
    const view = name.split(' ')[0] as 'platform' | 'merchant';
    render(<Page view={view} api={api} apiBase="http://127.0.0.1:8787/api/v1" scopes={[]} />);
    expect(await screen.findByRole('region', { name }, { timeout: 20_000 })).toBeInTheDocument();
  });
});
