import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MonetizationApiError, type MonetizationApi } from '../../../api/monetizationApi';
import NetworkAccountsPage from './NetworkAccountsPage';

const NETWORKS = [
  {
    network: 'admob',
    authType: 'oauth',
    supportedPlacements: ['banner', 'rewarded'],
    supportedCurrencies: ['USD'],
    credentialSchema: [
      { fieldCode: 'publisherId', label: 'Publisher ID', type: 'text', required: true },
      { fieldCode: 'oauth', label: 'Google account', type: 'oauth', required: true },
    ],
  },
  {
    network: 'applovin',
    authType: 'api_key',
    supportedPlacements: [],
    supportedCurrencies: ['USD'],
    credentialSchema: [{ fieldCode: 'reportKey', label: 'Report key', type: 'password', required: true }],
  },
];

function memoryApi(options: { networks?: unknown[]; accounts?: unknown[]; failLink?: boolean } = {}) {
  const accounts = [...(options.accounts ?? [])] as Record<string, unknown>[];
  const api = {
    listAccounts: vi.fn(async () => accounts),
    listNetworks: vi.fn(async () => options.networks ?? NETWORKS),
    listAdUnits: vi.fn(async () => [{ id: 'u1' }, { id: 'u2' }]),
    queryReport: vi.fn(async (_query: unknown) => ({ rows: [] })),
    linkAccount: vi.fn(async (body: Record<string, unknown>) => {
      if (options.failLink) throw new MonetizationApiError('this external account is already linked', 409, null);
      accounts.unshift({ id: `acc_${accounts.length + 1}`, enterpriseId: 'ent_m', status: 'linked', ...body });
      return undefined;
    }),
  };
  return api;
}

function renderPage(api: ReturnType<typeof memoryApi>, view: 'platform' | 'merchant' = 'merchant') {
  return render(<NetworkAccountsPage view={view} api={api as unknown as MonetizationApi} />);
}

async function openModal(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByRole('button', { name: '新增授权账户' }));
  return screen.findByRole('dialog');
}

describe('network accounts page', { timeout: 30_000 }, () => {
  it('loads in parallel and shows the onboarding steps from the counts', async () => {
    const api = memoryApi();
    renderPage(api, 'platform');
    await screen.findByRole('button', { name: '新增授权账户' });
    expect(api.listAccounts).toHaveBeenCalledWith({ limit: 50 });
    expect(api.listAdUnits).toHaveBeenCalledWith({ limit: 50 });
    expect(api.queryReport.mock.calls[0][0]).toMatchObject({ groupByList: ['network'], metrics: ['gross_revenue', 'fee_received'], limit: 1 });
    const steps = [...document.querySelectorAll('[data-onboarding-step]')].map((el) => el.getAttribute('data-status'));
    expect(steps).toEqual(['complete', 'current', 'complete', 'pending']);
    const stepTexts = [...document.querySelectorAll('[data-onboarding-step]')].map((el) => el.textContent);
    expect(stepTexts).toEqual(['选择广告源已完成', '关联账户进行中', '创建广告位已完成', '收到收益未开始']);
    expect(screen.getByText('暂无授权账户')).toBeTruthy();
    expect(screen.getByText('暂无广告位')).toBeTruthy();
  });

  // the modal translates itself: checks and the network's field labels read in Chinese
  it('links admob with the vault credential alone satisfying its oauth field, sending only the three values', async () => {
    const user = userEvent.setup();
    const api = memoryApi();
    renderPage(api);
    const dialog = await openModal(user);
    // the form's fields: vault credential and external account first, then the network's own
    const inputs = within(dialog).getAllByRole('textbox').map((el) => el.closest('[data-slot="base"]')?.textContent ?? '');
    expect(inputs[0]).toContain('已保存授权');
    expect(inputs[1]).toContain('外部账号');
    await user.click(within(dialog).getByRole('button', { name: '保存账户' }));
    expect(await within(dialog).findByText('请填写已保存授权')).toBeTruthy();
    expect(within(dialog).getByText('请填写发布商 ID')).toBeTruthy();
    expect(api.linkAccount).not.toHaveBeenCalled();

    await user.type(within(dialog).getByLabelText(/已保存授权/), ' vc_bluebird_admob ');
    await user.type(within(dialog).getByLabelText(/外部账号/), ' pub-new ');
    await user.type(within(dialog).getByLabelText(/发布商 ID/), 'pub-123');
    await user.click(within(dialog).getByRole('button', { name: '保存账户' }));
    await waitFor(() => expect(api.linkAccount).toHaveBeenCalledTimes(1));
    expect(api.linkAccount).toHaveBeenCalledWith({ network: 'admob', vaultCredentialId: 'vc_bluebird_admob', externalAccountId: 'pub-new' });
    expect(await screen.findByText('pub-new')).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const steps = [...document.querySelectorAll('[data-onboarding-step]')].map((el) => el.getAttribute('data-status'));
    expect(steps.slice(0, 3)).toEqual(['complete', 'complete', 'complete']);
  });

  it('masks password fields as new passwords', async () => {
    const user = userEvent.setup();
    renderPage(memoryApi({ networks: [NETWORKS[1], NETWORKS[0]] }));
    const dialog = await openModal(user);
    const secret = within(dialog).getByLabelText(/报表密钥/) as HTMLInputElement;
    expect(secret.type).toBe('password');
    expect(secret.getAttribute('autocomplete')).toBe('new-password');
  });

  it('keeps the modal open with the server message when linking fails', async () => {
    const user = userEvent.setup();
    const api = memoryApi({ networks: [NETWORKS[1]], failLink: true });
    renderPage(api);
    const dialog = await openModal(user);
    await user.type(within(dialog).getByLabelText(/已保存授权/), 'vc_x');
    await user.type(within(dialog).getByLabelText(/报表密钥/), 'k');
    await user.click(within(dialog).getByRole('button', { name: '保存账户' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('该外部账号已关联');
    expect((within(dialog).getByLabelText(/已保存授权/) as HTMLInputElement).value).toBe('vc_x');
  });

  it('disables linking without networks and lists at most twelve accounts', async () => {
    const accounts = Array.from({ length: 14 }, (_, i) => ({ id: `acc_${i}`, network: 'admob', enterpriseId: 'ent', status: 'active' }));
    renderPage(memoryApi({ networks: [], accounts }));
    const button = await screen.findByRole('button', { name: '新增授权账户' });
    expect(button.hasAttribute('disabled') || button.getAttribute('data-disabled') === 'true').toBe(true);
    expect(screen.getByText('暂无可接入广告源')).toBeTruthy();
    expect(within(screen.getByRole('list', { name: '授权账户列表' })).getAllByRole('listitem')).toHaveLength(12);
  });
});
