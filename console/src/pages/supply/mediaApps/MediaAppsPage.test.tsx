import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MonetizationApiError, type MonetizationApi } from '../../../api/monetizationApi';
import MediaAppsPage from './MediaAppsPage';

function memoryApi(installAnswer: unknown = { url: 'https://demo.myshopify.com/admin/oauth/authorize?state=1' }) {
  const apps: Record<string, unknown>[] = [
    { id: 'app_1', name: 'Puzzle', platform: 'android', appKey: 'lk_0123456789abcdef', adSpaceCount: 2, status: 'enabled', allowedOrigins: ['https://a.example'] },
  ];
  return {
    apps,
    listMediaApps: vi.fn(async () => apps.map((app) => ({ ...app }))),
    createMediaApp: vi.fn(async (body: Record<string, unknown>) => {
      if (body.packageName === 'com.taken') throw new MonetizationApiError('an app with this package name already exists', 409, null);
      apps.unshift({ id: `app_${apps.length + 1}`, adSpaceCount: 0, allowedOrigins: [], ...body });
    }),
    updateMediaApp: vi.fn(async (id: string, body: { allowedOrigins: string[] }) => {
      const app = apps.find((item) => item.id === id)!;
      app.allowedOrigins = body.allowedOrigins;
    }),
    getPlatformInstallUrl: vi.fn(async () => installAnswer),
  };
}

function renderPage(api: ReturnType<typeof memoryApi>, scopes: string[] = ['platform:monetization:manage']) {
  return render(<MediaAppsPage view="merchant" api={api as unknown as MonetizationApi} scopes={scopes} />);
}

afterEach(() => vi.restoreAllMocks());

describe('media apps page', { timeout: 30_000 }, () => {
  it('checks the create form in order, then creates a pending android app and empties the inputs', async () => {
    const user = userEvent.setup();
    const api = memoryApi();
    renderPage(api);
    const save = await screen.findByRole('button', { name: '保存应用' });
    await user.click(save);
    expect((await screen.findByRole('alert')).textContent).toBe('应用名称不能为空');
    await user.type(screen.getByLabelText('新应用名称'), ' Word Quest ');
    await user.click(save);
    expect((await screen.findByRole('alert')).textContent).toBe('Android 应用必须填写包名');
    await user.type(screen.getByLabelText('Android 包名'), 'com.word.quest');
    await user.click(screen.getByRole('button', { name: '保存应用' }));
    expect(await screen.findByText('应用已保存')).toBeTruthy();
    expect(api.createMediaApp).toHaveBeenCalledWith({ name: 'Word Quest', platform: 'android', packageName: 'com.word.quest', status: 'pending' });
    expect(await screen.findByText('Word Quest', { selector: 'td span' })).toBeTruthy();
    expect((screen.getByLabelText('新应用名称') as HTMLInputElement).value).toBe('');
  });

  it('shows a refused create in the error line', async () => {
    const user = userEvent.setup();
    const api = memoryApi();
    renderPage(api);
    await user.type(await screen.findByLabelText('新应用名称'), 'Dup');
    await user.type(screen.getByLabelText('Android 包名'), 'com.taken');
    await user.click(screen.getByRole('button', { name: '保存应用' }));
    expect((await screen.findByRole('alert')).textContent).toBe('an app with this package name already exists');
    expect((screen.getByLabelText('新应用名称') as HTMLInputElement).value).toBe('Dup');
  });

  it('normalises a typed origin, refuses a bad one and saves the edited list', async () => {
    const user = userEvent.setup();
    const api = memoryApi();
    renderPage(api);
    const card = await screen.findByRole('region', { name: 'Puzzle' });
    const input = within(card).getByRole('textbox', { name: /来源白名单/ });
    await user.type(input, 'shop.example.com{Enter}');
    expect(await within(card).findByText('请输入合法来源,如 https://shop.example.com')).toBeTruthy();
    expect((input as HTMLInputElement).value).toBe('shop.example.com');
    expect(within(card).queryByRole('button', { name: '保存白名单' })).toBeNull();
    await user.clear(input);
    await user.type(input, 'HTTPS://Shop.Example.COM:8443/p{Enter}');
    expect(await within(card).findByText('https://shop.example.com:8443')).toBeTruthy();
    await user.click(within(card).getByRole('button', { name: '保存白名单' }));
    await waitFor(() => expect(api.updateMediaApp).toHaveBeenCalledWith('app_1', { allowedOrigins: ['https://a.example', 'https://shop.example.com:8443'] }));
    expect(await screen.findByText('白名单已保存')).toBeTruthy();
  });

  it('opens the install link only for an absolute https address', async () => {
    const user = userEvent.setup();
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const api = memoryApi({ url: 'javascript:alert(1)' });
    renderPage(api);
    const shopify = await screen.findByRole('button', { name: 'Shopify 安装' });
    expect(shopify.hasAttribute('disabled')).toBe(true);
    await user.type(screen.getByLabelText('店铺域名'), ' demo.myshopify.com ');
    await user.click(screen.getByRole('button', { name: 'Shopify 安装' }));
    expect((await screen.findByRole('alert')).textContent).toBe('获取安装链接失败');
    expect(api.getPlatformInstallUrl).toHaveBeenCalledWith('shopify', 'demo.myshopify.com');
    expect(open).not.toHaveBeenCalled();

    api.getPlatformInstallUrl.mockResolvedValueOnce({ url: 'https://demo.myshopify.com/admin/oauth/authorize?state=1' });
    await user.click(screen.getByRole('button', { name: 'Shoplazza 安装' }));
    await waitFor(() => expect(open).toHaveBeenCalledWith('https://demo.myshopify.com/admin/oauth/authorize?state=1', '_blank', 'noopener,noreferrer'));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
  });

  it('builds the snippet from the first app, warns for a keyless headless app and fills the store domain on install', async () => {
    const user = userEvent.setup();
    const api = memoryApi();
    api.apps[0].appKey = undefined;
    renderPage(api, []);
    expect(await screen.findByText('当前账号没有应用创建权限，创建入口已隐藏。')).toBeTruthy();
    expect(screen.getByText('只读')).toBeTruthy();
    await user.type(screen.getByLabelText('广告位 ID'), 'home_top');
    await user.type(screen.getByLabelText('容器底色'), '#0b1220');
    const snippet = screen.getByTestId('integration-snippet');
    expect(snippet.querySelector('pre')!.getAttribute('translate')).toBe('no');
    expect(snippet.textContent).toContain('data-lumora-ad-slot="home_top"');
    expect(snippet.textContent).toContain(`data-lumora-theme='{"bg":"#0b1220"}'`);
    await user.click(screen.getByRole('button', { name: /无界面 SDK/ }));
    expect(screen.getByText('无界面 SDK 需要该媒体应用的接入密钥；请先在下方创建或选择应用')).toBeTruthy();
    expect(screen.getByTestId('integration-snippet').textContent).toContain("appKey: '<APP_KEY>'");
    await user.click(screen.getByRole('button', { name: /平台应用/ }));
    await user.click(screen.getByRole('button', { name: '去安装平台应用' }));
    expect((screen.getByLabelText('店铺域名') as HTMLInputElement).value).toBe('demo-store.myshopify.com');
  });
});
