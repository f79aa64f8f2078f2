import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MonetizationApiError } from '../../../api';
import OpenApiPage, { type OpenApiPageApi } from './OpenApiPage';

function fakeApi() {
  const keys = [{ id: 'key_1', name: 'Reporting key', keyPrefix: 'lmk_3f9a2c1d', scopes: ['monetization:revenue:read'], status: 'active' }];
  const webhooks = [{ id: 'wh_1', url: 'https://hooks.partner.example/lumora', events: ['monetization.revenue.available'], isActive: true }];
  return {
    listOpenApiKeys: vi.fn(async () => keys),
    listWebhookSubscriptions: vi.fn(async () => webhooks),
    createOpenApiKey: vi.fn(async () => ({ id: 'key_9', secret: 'lmk_secretvalue0123456789' })),
    revokeOpenApiKey: vi.fn(async () => undefined),
    createWebhookSubscription: vi.fn(async () => ({})),
    updateWebhookSubscription: vi.fn(async () => ({})),
    deleteWebhookSubscription: vi.fn(async () => undefined),
    listWebhookDeliveries: vi.fn(async () => [
      { id: 'dlv_3', event: 'monetization.revenue.available', status: 'failed', attempts: 3, statusCode: 503, createdAt: '2026-12-10T06:00:00Z' },
      { id: 'dlv_4', event: 'monetization.withdrawal.paid', status: 'success' },
    ]),
    sendWebhookTest: vi.fn(async () => ({})),
    redeliverWebhookDelivery: vi.fn(async () => ({})),
  };
}

function renderPage(api = fakeApi()) {
  render(<OpenApiPage view="platform" api={api as unknown as OpenApiPageApi} />);
  return { api, user: userEvent.setup({ delay: null }) };
}

describe('open API page', { timeout: 30_000 }, () => {
  it('shows a new key\'s secret once, in a dialog with a copy button, and never again', async () => {
    const log = vi.spyOn(console, 'log');
    const { api, user } = renderPage();
    await screen.findByText('lmk_3f9a2c1d');
    await user.click(screen.getByRole('button', { name: '创建 API Key' }));
    await user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '创建' }));
    await waitFor(() => expect(api.createOpenApiKey).toHaveBeenCalledWith({ name: 'Reporting key', scopes: ['monetization:revenue:read'] }));
    const dialog = await screen.findByRole('dialog', { name: /已创建/ });
    const secret = within(dialog).getByText('lmk_secretvalue0123456789');
    expect(secret.closest('[translate="no"]')).not.toBeNull();
    expect(within(dialog).getByRole('button', { name: '复制完整密钥' })).toBeTruthy();
    expect(within(dialog).getByText(/只显示这一次/)).toBeTruthy();
    await user.click(within(dialog).getByRole('button', { name: '我已保存，关闭' }));
    await waitFor(() => expect(screen.queryByText('lmk_secretvalue0123456789')).toBeNull());
    expect(JSON.stringify(window.localStorage)).not.toContain('lmk_secretvalue');
    expect(JSON.stringify(window.sessionStorage)).not.toContain('lmk_secretvalue');
    expect(log.mock.calls.flat().join(' ')).not.toContain('lmk_secretvalue');
  });

  it('revokes a key only after confirming, and keeps the page when the backend refuses', async () => {
    const api = fakeApi();
    api.revokeOpenApiKey.mockRejectedValueOnce(new MonetizationApiError('API key is already revoked', 409, null));
    const { user } = renderPage(api);
    await user.click(await screen.findByRole('button', { name: '停用 Reporting key' }));
    const confirm = await screen.findByRole('dialog', { name: '停用这个 API Key？' });
    expect(within(confirm).getByText('lmk_3f9a2c1d')).toBeTruthy();
    await user.click(within(confirm).getByRole('button', { name: '取消' }));
    expect(api.revokeOpenApiKey).not.toHaveBeenCalled();

    await user.click(screen.getByRole('button', { name: '停用 Reporting key' }));
    await user.click(within(await screen.findByRole('dialog', { name: '停用这个 API Key？' })).getByRole('button', { name: '停用 API Key' }));
    expect((await screen.findAllByText('API key is already revoked')).length).toBeGreaterThan(0);
    await user.click(within(screen.getByRole('dialog', { name: '停用这个 API Key？' })).getByRole('button', { name: '停用 API Key' }));
    await waitFor(() => expect(api.revokeOpenApiKey).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByRole('status').textContent).toBe('已保存');
  });

  it('edits a webhook without sending a secret, masks the secret field and confirms deletion naming the delivery log', async () => {
    const { api, user } = renderPage();
    await user.click(await screen.findByRole('tab', { name: '通知地址' }));
    await user.click(await screen.findByRole('button', { name: '编辑' }));
    const dialog = await screen.findByRole('dialog', { name: '编辑通知地址' });
    const secret = within(dialog).getByLabelText('签名密钥') as HTMLInputElement;
    expect([secret.type, secret.autocomplete]).toEqual(['password', 'new-password']);
    await user.click(within(dialog).getByRole('button', { name: '保存通知地址' }));
    await waitFor(() =>
      expect(api.updateWebhookSubscription).toHaveBeenCalledWith('wh_1', {
        url: 'https://hooks.partner.example/lumora',
        events: ['monetization.revenue.available'],
        isActive: true,
      }),
    );

    await user.click(await screen.findByRole('button', { name: '删除' }));
    const confirm = await screen.findByRole('dialog', { name: '删除这个通知地址？' });
    expect(confirm.textContent).toContain('全部投递记录');
    expect(confirm.textContent).toContain('https://hooks.partner.example/lumora');
    await user.click(within(confirm).getByRole('button', { name: '删除通知地址' }));
    await waitFor(() => expect(api.deleteWebhookSubscription).toHaveBeenCalledWith('wh_1'));
  });

  it('lists deliveries, sends a test and redelivers a failed delivery', async () => {
    const { api, user } = renderPage();
    expect(await screen.findByText('选择通知地址查看投递记录')).toBeTruthy();
    await user.click(await screen.findByRole('tab', { name: '通知地址' }));
    await user.click(await screen.findByRole('button', { name: '投递记录' }));
    const list = await screen.findByRole('list', { name: '投递记录' });
    expect(api.listWebhookDeliveries).toHaveBeenCalledWith('wh_1', 25);
    expect(within(list).getByText('尝试 3 次')).toBeTruthy();
    expect(within(list).getByText('尝试 0 次')).toBeTruthy();
    expect(within(list).getAllByRole('button', { name: /重新投递/ })).toHaveLength(1);

    await user.click(within(list).getByRole('button', { name: '重新投递 dlv_3' }));
    await waitFor(() => expect(api.redeliverWebhookDelivery).toHaveBeenCalledWith('wh_1', 'dlv_3'));
    await user.click(await screen.findByRole('button', { name: '发送测试' }));
    await waitFor(() => expect(api.sendWebhookTest).toHaveBeenCalledWith('wh_1'));
    await waitFor(() => expect(api.listWebhookDeliveries).toHaveBeenCalledTimes(3));
  });

  it('refuses a webhook address that is not http(s) and keeps the dialog', async () => {
    const { api, user } = renderPage();
    await user.click(await screen.findByRole('button', { name: '新增通知地址' }));
    const dialog = await screen.findByRole('dialog', { name: '新增通知地址' });
    await user.type(within(dialog).getByLabelText('通知地址'), 'ftp://host');
    await user.click(within(dialog).getByRole('button', { name: '新增通知地址' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('通知地址必须以 http:// 或 https:// 开头');
    expect(api.createWebhookSubscription).not.toHaveBeenCalled();
  });
});
