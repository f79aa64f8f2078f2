import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { apiCall, apiSettled, apiToken, CONSOLE_ORIGIN, DEMO, launchBackendChromium, openLogin, submitPassword, unexpected, waitForFrameAtHome, type DemoAccount } from './backend';

// The inventory pages (networks, accounts, media apps, ad spaces, ad units) against the real
// reference backend, played as a user would. The database is shared with the other e2e files:
// every name is unique to this run and the checks look for what this run created.
let browser: Browser;
const run = Date.now().toString(36);

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

async function signedIn(account: DemoAccount): Promise<{ page: Page; errors: string[] }> {
  const opened = await openLogin(browser);
  const settled = apiSettled(opened.page);
  await submitPassword(opened.page, account);
  await waitForFrameAtHome(opened.page);
  await settled();
  return opened;
}

/** Opens a page by its path and waits until its loads are answered. */
async function visit(page: Page, path: string): Promise<void> {
  const settled = apiSettled(page);
  await page.goto(`${CONSOLE_ORIGIN}${path}`);
  await page.getByTestId('monetization-page-shell').waitFor();
  await settled();
}

/** Picks an option of a component-library select by its visible label. */
async function choose(page: Page, scope: ReturnType<Page['locator']>, label: RegExp, option: string): Promise<void> {
  await scope.getByRole('button', { name: label }).click();
  const choice = page.getByRole('option', { name: option, exact: true });
  // Choosing the value already chosen leaves the list open; a user closes it with Escape.
  if ((await choice.getAttribute('aria-selected')) === 'true') await page.keyboard.press('Escape');
  else await choice.click();
  // The list's popover closes with an animation; until it is gone it counts as a second dialog.
  await choice.waitFor({ state: 'detached' });
}

type Loose = Record<string, unknown>;
async function list(token: string, path: string): Promise<Loose[]> {
  const answer = await apiCall(token, 'GET', path);
  expect(answer.status).toBe(200);
  return answer.body as Loose[];
}

describe('supply inventory pages against the reference backend', () => {
  it('merchant: links applovin and admob, creates a rewarded ad unit, an app with an allow-listed origin and an ad space, and copies the snippet', async () => {
    const { page, errors } = await signedIn(DEMO.merchant);
    const token = await apiToken(DEMO.merchant);
    const applovinId = `e2e-applovin-${run}`;
    const admobId = `e2e-admob-${run}`;

    // ---- link applovin with a stored credential and a new external id ----
    await visit(page, '/accounts');
    await page.getByRole('button', { name: '新增授权账户' }).click();
    let dialog = page.getByRole('dialog');
    await dialog.waitFor();
    // switching the network drops what was typed for the previous one
    await dialog.getByLabel('已保存授权').fill('typed for admob');
    await choose(page, dialog, /广告源/, 'applovin');
    expect(await dialog.getByLabel('已保存授权').inputValue()).toBe('');
    const secret = dialog.getByLabel('报表密钥');
    expect(await secret.getAttribute('type')).toBe('password');
    expect(await secret.getAttribute('autocomplete')).toBe('new-password');
    await dialog.getByLabel('已保存授权').fill('vc_bluebird_applovin');
    await dialog.getByLabel('外部账号').fill(applovinId);
    await secret.fill('typed secret that never leaves the console');
    const linked = page.waitForRequest((r) => r.url().endsWith('/monetization/accounts/link'));
    let settled = apiSettled(page);
    await dialog.getByRole('button', { name: '保存账户' }).click();
    expect((await linked).postDataJSON()).toEqual({ network: 'applovin', vaultCredentialId: 'vc_bluebird_applovin', externalAccountId: applovinId });
    await dialog.waitFor({ state: 'detached' });
    await settled();
    await page.getByRole('list', { name: '授权账户列表' }).getByText(applovinId).waitFor();
    const steps = await page.locator('[data-onboarding-step]').evaluateAll((items) => items.map((item) => item.getAttribute('data-status')));
    expect(steps).toEqual(['complete', 'complete', 'complete', 'complete']);
    const applovinAccount = (await list(token, '/monetization/accounts?limit=500')).find((a) => a.externalAccountId === applovinId);
    expect(applovinAccount).toMatchObject({ network: 'applovin', vaultCredentialId: 'vc_bluebird_applovin', status: 'linked' });

    // ---- admob: its oauth field is satisfied by the stored credential ----
    await page.getByRole('button', { name: '新增授权账户' }).click();
    dialog = page.getByRole('dialog');
    await dialog.waitFor();
    await choose(page, dialog, /广告源/, 'admob');
    await dialog.getByRole('button', { name: '谷歌账号' }).waitFor();
    await dialog.getByLabel('已保存授权').fill('vc_bluebird_admob');
    await dialog.getByLabel('外部账号').fill(admobId);
    await dialog.getByLabel('发布商 ID').fill('pub-1234567890');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '保存账户' }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    await page.getByRole('list', { name: '授权账户列表' }).getByText(admobId).waitFor();
    expect((await list(token, '/monetization/accounts?limit=500')).find((a) => a.externalAccountId === admobId)).toMatchObject({ network: 'admob' });

    // ---- a rewarded ad unit on the applovin account ----
    const unitName = `E2E rewarded ${run}`;
    await visit(page, '/ad-units');
    await page.getByRole('button', { name: '创建广告位' }).click();
    dialog = page.getByRole('dialog');
    await dialog.waitFor();
    await choose(page, dialog, /账户/, applovinId);
    await dialog.getByLabel('名称').fill(unitName);
    await choose(page, dialog, /展示形式/, '激励视频');
    await choose(page, dialog, /系统/, 'Android');
    await dialog.getByLabel('应用包名').fill(' com.bluebird.puzzle ');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '创建', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    await page.getByRole('list', { name: '广告位列表' }).getByText(unitName).waitFor();
    const unit = (await list(token, '/monetization/ad-units?limit=500')).find((u) => u.name === unitName);
    expect(unit).toMatchObject({
      accountId: applovinAccount!.id,
      network: 'applovin',
      adFormat: 'rewarded',
      typeOs: 'android',
      appBundle: 'com.bluebird.puzzle',
      serverVerify: true,
      rewardCount: 1,
    });

    // ---- switch the new unit off: the backend has it off, and the day's change markers show it ----
    // the switch's name is the same on every row; the row is the unit's own
    const unitSwitch = page.getByRole('listitem').filter({ hasText: unit!.id as string }).getByRole('switch', { name: '是否启用此广告位' });
    expect(await unitSwitch.isChecked()).toBe(unit!.enabled === true);
    settled = apiSettled(page);
    await unitSwitch.click({ force: true });
    await settled();
    await page.getByRole('status').filter({ hasText: unit!.enabled ? '已停用' : '已启用' }).waitFor();
    const switched = (await list(token, '/monetization/ad-units?limit=500')).find((u) => u.id === unit!.id);
    expect(switched!.enabled).toBe(!unit!.enabled);
    const today = new Date().toISOString().slice(0, 10);
    const markers = await apiCall(token, 'GET', `/monetization/reports/change-markers?from=${today}&to=${today}`);
    expect(JSON.stringify(markers.body)).toContain(`${unit!.enabled ? '停用' : '启用'}了广告单元 ${unit!.id}`);

    // ---- a media app, then an origin typed loosely and saved to its allow-list ----
    const appName = `E2E App ${run}`;
    const packageName = `com.e2e.app${run}`;
    await visit(page, '/media-apps');
    await page.getByLabel('新应用名称').fill(appName);
    await page.getByLabel('Android 包名').fill(packageName);
    settled = apiSettled(page);
    await page.getByRole('button', { name: '保存应用' }).click();
    await page.getByRole('status').filter({ hasText: '应用已保存' }).waitFor();
    await settled();
    await page.getByRole('grid', { name: '应用管理' }).getByText(appName).waitFor();
    const card = page.getByRole('region', { name: appName });
    const origin = card.getByRole('textbox', { name: /来源白名单/ });
    await origin.fill('HTTPS://Shop.Example.COM:8443/p');
    await origin.press('Enter');
    await card.getByText('https://shop.example.com:8443', { exact: true }).waitFor();
    settled = apiSettled(page);
    await card.getByRole('button', { name: '保存白名单' }).click();
    await page.getByRole('status').filter({ hasText: '白名单已保存' }).waitFor();
    await settled();
    const app = (await list(token, '/monetization/media-apps?limit=500')).find((a) => a.name === appName);
    expect(app).toMatchObject({ platform: 'android', packageName, status: 'pending', allowedOrigins: ['https://shop.example.com:8443'] });

    // ---- the wizard's snippet for a placement with a theme, copied whole; attributes untranslated ----
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: CONSOLE_ORIGIN });
    const wizard = page.getByRole('region', { name: '接入向导' });
    await wizard.getByLabel('广告位 ID').fill('home_top');
    await wizard.getByLabel('容器底色').fill('#0b1220');
    await wizard.getByLabel('圆角').fill('12px');
    const expected = [
      '<script src="http://127.0.0.1:8787/api/v1/monetization/embed.js" async></script>',
      '<div data-lumora-ad-slot="home_top" data-lumora-enterprise="<ENTERPRISE_ID>" data-lumora-height="250" data-lumora-theme=\'{"bg":"#0b1220","radius":"12px"}\'></div>',
    ];
    const shown = await wizard.getByTestId('integration-snippet').locator('pre').innerText();
    expect(shown.split('\n')).toEqual(expected);
    await wizard.getByRole('button', { name: '复制接入代码' }).click();
    await wizard.getByText('已复制').waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(expected.join('\n'));

    // ---- an ad space lands in the newest app with the fixed defaults ----
    const spaceName = `E2E space ${run}`;
    await visit(page, '/ad-spaces');
    await page.getByText(`默认应用 ${appName}`, { exact: false }).waitFor();
    await page.getByLabel('新广告位名称').fill(spaceName);
    settled = apiSettled(page);
    await page.getByRole('button', { name: '保存广告位' }).click();
    await page.getByRole('status').filter({ hasText: '广告位已保存' }).waitFor();
    await settled();
    await page.getByRole('grid', { name: '广告管理' }).getByText(spaceName).waitFor();
    const space = (await list(token, '/monetization/ad-spaces?limit=500')).find((s) => s.name === spaceName);
    expect(space).toMatchObject({ appId: app!.id, adFormat: 'feed', area: 'overseas', countries: ['ALL'], frequencyDaily: 20 });

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 240_000);

  it('opens the store install link only when the service answers an https address', async () => {
    const { page, errors } = await signedIn(DEMO.merchant);
    // the opened store page never leaves the machine
    await page.context().route((url) => url.hostname.endsWith('.myshopify.com'), (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<title>store</title>' }));
    await visit(page, '/media-apps');
    await page.getByLabel('店铺域名').fill('demo-store.myshopify.com');

    const popup = page.context().waitForEvent('page');
    await page.getByRole('button', { name: 'Shopify 安装' }).click();
    const opened = await popup;
    expect(opened.url()).toMatch(/^https:\/\/demo-store\.myshopify\.com\/admin\/oauth\/authorize\?/);
    expect(await opened.evaluate(() => window.opener)).toBeNull();
    await opened.close();

    // a plain-http (or script) answer is refused with the page's failure text
    for (const url of ['http://demo-store.myshopify.com/admin', 'javascript:alert(1)']) {
      await page.route('**/monetization/apps/shoplazza/install**', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ url }) }));
      let popped = false;
      const onPage = () => (popped = true);
      page.context().on('page', onPage);
      await page.getByRole('button', { name: 'Shoplazza 安装' }).click();
      await page.getByRole('alert').filter({ hasText: '获取安装链接失败' }).waitFor();
      page.context().off('page', onPage);
      expect(popped).toBe(false);
      await page.unroute('**/monetization/apps/shoplazza/install**');
    }
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);

  it('platform: every inventory page loads without an error, the registry lists the seeded networks', async () => {
    const { page, errors } = await signedIn(DEMO.platform);
    await visit(page, '/networks');
    const rows = page.getByRole('grid', { name: '广告源库' }).getByRole('row');
    await rows.nth(6).waitFor();
    expect(await rows.count()).toBe(1 + 6);
    for (const path of ['/networks', '/accounts', '/media-apps', '/ad-spaces', '/ad-units']) {
      await visit(page, path);
      expect(await page.getByTestId('monetization-page-shell').getByRole('alert').count(), path).toBe(0);
      expect(await page.getByText('页面建设中').count(), path).toBe(0);
    }
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);
});
