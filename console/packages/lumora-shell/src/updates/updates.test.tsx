import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { UpdateBadge, checkForUpdate, type UpdateConfig } from './UpdateBadge';
import { compareVersions, launcherUpgradeAddress, updateTier, versionParts } from './version';

describe('version comparison', () => {
  it.each([
    ['v1.2.3-beta.1', [1, 2, 3]],
    ['release-2.0+build.7', [2, 0, 0]],
    ['1.x.5', [1, 0, 5]],
    ['', [0, 0, 0]],
    [undefined, [0, 0, 0]],
    ['10.20.30.40', [10, 20, 30]],
  ])('%s reads as %j', (text, parts) => {
    expect(versionParts(text as string | undefined)).toEqual(parts);
  });

  it.each([
    ['1.2.3', '1.2.3', 0],
    ['v1.2.3-rc1', '1.2.3', 0],
    ['1.2.10', '1.2.9', 1],
    ['1.9.0', '1.10.0', -1],
    [null, '0.0.1', -1],
  ])('compare(%s, %s) = %i', (a, b, sign) => {
    expect(compareVersions(a, b)).toBe(sign);
  });

  it.each([
    [{ version: '1.2.3' }, 'V1.2.3-hotfix', 'uptodate'],
    [{ version: '1.3.0', minVersion: '1.2.4' }, 'v1.2.3-hotfix', 'forced'],
    [{ version: '1.3.0', minVersion: '1.2.0' }, '1.2.3', 'optional'],
    [{ version: '1.3.0', enforcement: 'forced' }, '1.2.3', 'forced'],
    [{ version: '1.3.0', enforcement: 'recommended' }, '1.2.3', 'recommended'],
    [{ version: '1.3.0', enforcement: 'recommended', minVersion: '9.0.0' }, null, 'optional'],
    [{ version: '1.3.0', enforcement: 'forced' }, null, 'forced'],
  ])('component %j with current %s is %s', (component, current, tier) => {
    expect(updateTier({ component: 'monetization', ...component }, current)).toBe(tier);
  });

  it('hands the upgrade to the launcher with the encoded product', () => {
    expect(launcherUpgradeAddress('monetization')).toBe('lumora-launcher://product/monetization?action=upgrade');
    expect(launcherUpgradeAddress('a b/c')).toBe('lumora-launcher://product/a%20b%2Fc?action=upgrade');
  });
});

function trainFetch(body: unknown, status = 200) {
  return vi.fn(async (_url: string, _init?: RequestInit) => new Response(JSON.stringify(body), { status }));
}

const base: UpdateConfig = { productId: 'monetization', apiBase: 'http://api.test/api/v1/', getAccessToken: () => 'tok' };

describe('release check', () => {
  it('asks the channel with the bearer token and skips service components', async () => {
    const fetch = trainFetch({
      train: 't',
      components: [
        { component: 'monetization', componentType: 'service', version: '9.9.9', enforcement: 'forced' },
        { component: 'monetization', componentType: 'app', version: '2.0.0', enforcement: 'recommended' },
      ],
    });
    const state = await checkForUpdate({ ...base, channel: 'beta', fetch, getCurrentVersion: () => '1.0.0' }, null);
    expect(state).toEqual({ tier: 'recommended', version: '2.0.0' });
    expect(fetch.mock.calls[0][0]).toBe('http://api.test/api/v1/platform/release-train/current?channel=beta');
    expect(fetch.mock.calls[0][1]).toEqual({ headers: { Authorization: 'Bearer tok' } });
  });

  it('keeps the previous state without a token or without a component for the product', async () => {
    const previous = { tier: 'optional' as const, version: '1.1.0' };
    const fetch = trainFetch({ components: [{ component: 'other', version: '5.0.0' }] });
    expect(await checkForUpdate({ ...base, fetch, getAccessToken: () => null }, previous)).toBe(previous);
    expect(fetch).not.toHaveBeenCalled();
    expect(await checkForUpdate({ ...base, fetch }, previous)).toBe(previous);
  });

  it('shows the forced pill and upgrades through the callback; hides on failure', async () => {
    const onUpgrade = vi.fn();
    const fetch = trainFetch({ components: [{ component: 'monetization', version: '3.1.0', minVersion: '3.0.0' }] });
    const { unmount } = render(<UpdateBadge config={{ ...base, fetch, getCurrentVersion: () => '2.9.9', onUpgrade }} />);
    const pill = await screen.findByRole('button', { name: '升级必需3.1.0（升级 monetization 到 3.1.0）' });
    expect(pill).toHaveTextContent('升级必需');
    expect(pill).toHaveAttribute('title', '升级到 3.1.0');
    await userEvent.click(pill);
    expect(onUpgrade).toHaveBeenCalledWith({ productId: 'monetization', tier: 'forced', version: '3.1.0' });
    unmount();

    const failing = trainFetch({ message: 'no train' }, 404);
    render(<UpdateBadge config={{ ...base, fetch: failing }} />);
    await waitFor(() => expect(failing).toHaveBeenCalled());
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('shows nothing when up to date', async () => {
    const fetch = trainFetch({ components: [{ component: 'monetization', version: '1.0.0' }] });
    render(<UpdateBadge config={{ ...base, fetch, getCurrentVersion: async () => 'v1.0.0' }} />);
    await waitFor(() => expect(fetch).toHaveBeenCalled());
    expect(screen.queryByRole('button')).toBeNull();
  });
});
