import '../../shared/testEnvironment';
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { metricToneChip } from '../../../frame/format';
import NetworkRegistryPage from './NetworkRegistryPage';

function renderWith(networks: unknown) {
  const api = { listNetworks: vi.fn(async () => networks) };
  render(<NetworkRegistryPage view="platform" api={api as unknown as MonetizationApi} />);
  return api;
}

describe('ad source registry page', { timeout: 30_000 }, () => {
  it('shows the metrics and one capability row per network', async () => {
    renderWith([
      { network: 'admob', authType: 'oauth', supportedPlacements: ['banner', 'interstitial', 'rewarded', 'native', 'splash'], supportedCurrencies: ['USD'], credentialSchema: [{ fieldCode: 'a', required: true }, { fieldCode: 'b' }] },
      { network: 'pangle', authType: 'api_key', supportedPlacements: [], supportedCurrencies: [], credentialSchema: [] },
    ]);
    const table = await screen.findByRole('grid', { name: '广告源库' });
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows).toHaveLength(2);
    // formats, auth and reporting are words; the fifth format is left out
    expect(within(rows[0]).queryByText('开屏')).toBeNull();
    expect(within(rows[0]).getByText('原生')).toBeTruthy();
    expect(within(rows[0]).getByText('OAuth 授权')).toBeTruthy();
    expect(within(rows[1]).getByText('接口密钥')).toBeTruthy();
    expect(within(rows[0]).getByText('2 项信息')).toBeTruthy();
    expect(within(rows[0]).getByText('1 项必填')).toBeTruthy();
    expect(within(rows[1]).getByText('USD')).toBeTruthy();
    expect(within(rows[1]).getByText('账户日报')).toBeTruthy();
    expect(within(rows[0]).getByText('admob').getAttribute('translate')).toBe('no');
  });

  it('shows zeros with a warning and the empty card without networks', async () => {
    renderWith([]);
    expect(await screen.findByText('暂无广告源')).toBeTruthy();
    expect(screen.getByText(metricToneChip('warning')!.text)).toBeTruthy();
  });
});
