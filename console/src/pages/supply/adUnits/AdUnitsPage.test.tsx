import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../../../api/monetizationApi';
import AdUnitsPage from './AdUnitsPage';

function memoryApi(accounts: Record<string, unknown>[], unitCount = 1) {
  const units: Record<string, unknown>[] = Array.from({ length: unitCount }, (_, i) => ({
    id: `u${i}`, name: `Unit ${i}`, network: 'admob', adFormat: 'banner', typeOs: 'web', auditStatus: 'pending', enabled: i % 2 === 0,
  }));
  return {
    listAdUnits: vi.fn(async () => units.map((u) => ({ ...u }))),
    listAccounts: vi.fn(async () => accounts),
    createAdUnit: vi.fn(async (body: Record<string, unknown>) => {
      units.unshift({ id: `u${units.length}`, auditStatus: 'pending', enabled: true, ...body });
    }),
  };
}

function renderPage(api: ReturnType<typeof memoryApi>) {
  return render(<AdUnitsPage view="merchant" api={api as unknown as MonetizationApi} />);
}

describe('ad units page', { timeout: 30_000 }, () => {
  it('checks the name, then creates a unit on the selected account and lists it', async () => {
    const user = userEvent.setup();
    const api = memoryApi([{ id: 'acc_1', externalAccountId: 'ext-1', network: 'applovin' }]);
    renderPage(api);
    expect(await screen.findByText('applovin')).toBeTruthy();
    expect(screen.getByText('待处理')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: '创建广告位' }));
    const dialog = await screen.findByRole('dialog');
    await user.click(within(dialog).getByRole('button', { name: '创建' }));
    expect(await within(dialog).findByText('请填写名称')).toBeTruthy();
    expect(api.createAdUnit).not.toHaveBeenCalled();
    await user.type(within(dialog).getByLabelText('名称'), ' Level end ');
    await user.type(within(dialog).getByLabelText('应用包名'), ' com.x ');
    await user.click(within(dialog).getByRole('button', { name: '创建' }));
    await waitFor(() =>
      expect(api.createAdUnit).toHaveBeenCalledWith({ accountId: 'acc_1', network: 'applovin', name: 'Level end', adFormat: 'banner', typeOs: 'web', appBundle: 'com.x' }),
    );
    expect(await screen.findByText('Level end')).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('disables creating without a linked account and lists at most twelve units', async () => {
    renderPage(memoryApi([], 14));
    const create = await screen.findByRole('button', { name: '创建广告位' });
    expect(create.hasAttribute('disabled')).toBe(true);
    expect(screen.queryByText('applovin')).toBeNull();
    const list = screen.getByRole('list', { name: '广告位列表' });
    expect(within(list).getAllByRole('listitem')).toHaveLength(12);
    expect(within(list).getAllByText('已启用').length).toBe(6);
  });
});
