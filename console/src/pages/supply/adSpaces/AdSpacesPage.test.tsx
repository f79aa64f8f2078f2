import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../../../api/monetizationApi';
import AdSpacesPage from './AdSpacesPage';

function memoryApi(apps: Record<string, unknown>[], failSpaces = false) {
  const spaces: Record<string, unknown>[] = [{ id: 'sp_1', name: 'Old feed', adFormat: 'feed', area: 'domestic', enabled: true, status: 'pending' }];
  return {
    listAdSpaces: vi.fn(async () => {
      if (failSpaces) throw new Error('ad spaces are down');
      return spaces.map((s) => ({ ...s }));
    }),
    listMediaApps: vi.fn(async () => apps),
    createAdSpace: vi.fn(async (body: Record<string, unknown>) => {
      spaces.unshift({ id: `sp_${spaces.length + 1}`, enabled: true, status: 'pending', ...body });
    }),
  };
}

function renderPage(api: ReturnType<typeof memoryApi>, scopes: string[] = ['monetization:ad-unit:create']) {
  return render(<AdSpacesPage view="merchant" api={api as unknown as MonetizationApi} scopes={scopes} />);
}

describe('ad spaces page', { timeout: 30_000 }, () => {
  it('creates a feed in the first listed app with the fixed defaults', async () => {
    const user = userEvent.setup();
    const api = memoryApi([{ id: 'app_new', name: 'Newest' }, { id: 'app_old', name: 'Older' }]);
    renderPage(api);
    expect(await screen.findByText('Newest')).toBeTruthy();
    const table = screen.getByRole('grid', { name: '广告管理' });
    expect(within(table).getByText('国内')).toBeTruthy();
    expect(within(table).getByText('待审核')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: '保存广告位' }));
    expect((await screen.findByRole('alert')).textContent).toBe('广告位名称不能为空');
    expect(api.createAdSpace).not.toHaveBeenCalled();
    await user.type(screen.getByLabelText('新广告位名称'), ' Top feed ');
    await user.click(screen.getByRole('button', { name: '保存广告位' }));
    expect(await screen.findByText('广告位已保存')).toBeTruthy();
    expect(api.createAdSpace).toHaveBeenCalledWith({ appId: 'app_new', name: 'Top feed', adFormat: 'feed', area: 'overseas', countries: ['ALL'], frequencyDaily: 20 });
    expect(await screen.findByText('Top feed')).toBeTruthy();
    expect((screen.getByLabelText('新广告位名称') as HTMLInputElement).value).toBe('');
  });

  it('names no default app and refuses to save without one', async () => {
    const user = userEvent.setup();
    const api = memoryApi([]);
    renderPage(api);
    expect(await screen.findByText('未加载')).toBeTruthy();
    await user.type(screen.getByLabelText('新广告位名称'), 'Top');
    await user.click(screen.getByRole('button', { name: '保存广告位' }));
    expect((await screen.findByRole('alert')).textContent).toBe('请选择所属应用');
    expect(api.createAdSpace).not.toHaveBeenCalled();
  });

  it('is read-only without the create scope and stops loading after a failed first list', async () => {
    const api = memoryApi([{ id: 'a', name: 'A' }], true);
    renderPage(api, []);
    expect((await screen.findByRole('alert')).textContent).toBe('ad spaces are down');
    expect(api.listMediaApps).not.toHaveBeenCalled();
    expect(screen.getByText('当前账号仅可查看广告位。')).toBeTruthy();
    expect(screen.getByText('只读')).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('button', { name: '保存广告位' })).toBeNull());
  });
});
