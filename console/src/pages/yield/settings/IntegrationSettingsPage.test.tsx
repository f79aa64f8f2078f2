import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { translateText } from '../../../frame/autotranslate/translate';
import IntegrationSettingsPage, { type IntegrationSettingsApi } from './IntegrationSettingsPage';

/** The dialogs show their English messages through the zh-CN glossary. */
const zh = (text: string) => translateText(text, 'zh-CN');

describe('integration settings page', { timeout: 60_000 }, () => {
  it('masks the key and secret, and never shows them again after a save', async () => {
    const listed: Record<string, unknown>[] = [];
    const api = {
      listIntegrationSettings: vi.fn(async () => listed),
      listEnterprises: vi.fn(async () => [
        { id: 'ent_merchant_coral', name: 'Coral Reader', kind: 'merchant' },
        { id: 'ent_merchant_bluebird', name: 'Bluebird Games', kind: 'merchant' },
      ]),
      createIntegrationSetting: vi.fn(async () => ({})),
      createIntegrationCredential: vi.fn(async (body: Record<string, unknown>) => {
        listed.push({ id: 'is_9', ownerType: 'enterprise', enterpriseId: body.enterpriseId, network: body.network, credentialRef: 'vc_9', provider: 'aggregator', mode: 'api_key', credType: 'api_key' });
        return {};
      }),
    };
    const user = userEvent.setup({ delay: null });
    render(<IntegrationSettingsPage view="platform" api={api as unknown as IntegrationSettingsApi} />);
    expect(await screen.findByText('暂无授权连接')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: '连接聚合商' }));
    const dialog = await screen.findByRole('dialog');
    const key = within(dialog).getByLabelText('访问密钥') as HTMLInputElement;
    const secret = within(dialog).getByLabelText('密钥密码') as HTMLInputElement;
    for (const input of [key, secret]) {
      expect(input.type).toBe('password');
      expect(input.autocomplete).toBe('new-password');
    }
    await user.type(key, 'key-123');
    await user.type(secret, 'secret-456');
    await user.type(within(dialog).getByLabelText('报表地址'), 'http://agg.example/report');
    await user.click(within(dialog).getByRole('button', { name: '保存授权' }));
    expect(within(dialog).getByRole('alert').textContent).toBe(zh('请填写以 HTTPS 开头的报表地址'));

    const endpoint = within(dialog).getByLabelText('报表地址');
    await user.clear(endpoint);
    await user.type(endpoint, 'https://agg.example/report');
    // A merchant's own key needs the merchant named.
    await user.click(within(dialog).getByRole('button', { name: '保存授权' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('请选择商户');
    expect(api.createIntegrationCredential).not.toHaveBeenCalled();
    expect(api.listEnterprises).toHaveBeenCalledWith('merchant');
    await user.click(within(dialog).getByRole('button', { name: /选择商户/ }));
    // The list opens in a popover beside the dialog, which hides it from the accessibility tree.
    const coral = await waitFor(() => {
      const option = [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent?.includes('Coral Reader'));
      expect(option).toBeTruthy();
      return option!;
    });
    await user.click(coral);
    await user.click(within(dialog).getByRole('button', { name: '保存授权' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(api.createIntegrationCredential).toHaveBeenCalledWith(
      expect.objectContaining({ ownerType: 'enterprise', enterpriseId: 'ent_merchant_coral', apiKey: 'key-123', apiSecret: 'secret-456' }),
    );
    expect(await screen.findByText('vc_9')).toBeTruthy();
    // The listed key names its merchant.
    const row = document.querySelector('[data-setting-id="is_9"]');
    expect(row?.textContent).toContain('Coral Reader');
    // the mode and credential type read as words, the provider stays a code
    expect(row?.textContent).toContain('aggregator / 接口密钥');
    expect(row?.textContent).not.toContain('api_key');
    expect(document.body.textContent).not.toMatch(/key-123|secret-456/);

    await user.click(screen.getByRole('button', { name: '连接聚合商' }));
    const again = await screen.findByRole('dialog');
    expect((within(again).getByLabelText('访问密钥') as HTMLInputElement).value).toBe('');
    expect((within(again).getByLabelText('密钥密码') as HTMLInputElement).value).toBe('');
    expect((within(again).getByLabelText('报表地址') as HTMLInputElement).value).toBe('');
  });
});
