import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { camelCaseKeys } from '../src/api/casing';
import { translateText } from '../src/frame/autotranslate/translate';
import { apiCall, apiSettled, apiToken, CONSOLE_ORIGIN, DEMO, launchBackendChromium, signIn, unexpected, type DemoAccount } from './backend';
import { latestAnswer } from './browser';

// Integration settings, mediation and the advertiser's launch chain against the real
// reference backend. The scratch database is shared with the other e2e files: every
// record made here has a name of its own and the checks compare before and after.
let browser: Browser;
const run = Date.now().toString(36);
const zh = (text: string) => translateText(text, 'zh-CN');

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

async function openAs(account: DemoAccount, path: string): Promise<{ page: Page; errors: string[]; token: string }> {
  const { page, errors } = await signIn(browser, account);
  const token = await apiToken(account);
  await goTo(page, path);
  return { page, errors, token };
}

async function goTo(page: Page, path: string): Promise<void> {
  const settled = apiSettled(page);
  await page.goto(`${CONSOLE_ORIGIN}${path}`);
  await page.getByTestId('monetization-page-shell').waitFor();
  await settled();
}

/** A list answer of the backend, its members read in camelCase whichever casing it sends. */
async function list<T>(token: string, path: string): Promise<T[]> {
  const { status, body } = await apiCall(token, 'GET', path);
  expect(status).toBe(200);
  return camelCaseKeys(body, { keep: ['metadata'] }) as T[];
}

/** Decimal texts as integer millionths, so that sums are exact. */
function micros(text: string | undefined): number {
  const [whole, fraction = ''] = (text ?? '0').split('.');
  return Number(whole) * 1_000_000 + Number(fraction.padEnd(6, '0').slice(0, 6));
}

/** Counts the requests matching a method and a path ending while the page is open. */
function countRequests(page: Page, method: string, pathEnd: string): () => number {
  let count = 0;
  page.on('request', (request) => {
    if (request.method() === method && new URL(request.url()).pathname.endsWith(pathEnd)) count += 1;
  });
  return () => count;
}

/** Opens the dialog's select named by its label and picks an option, as a user would. */
async function chooseOption(page: Page, label: string, option: string): Promise<void> {
  await page.getByRole('dialog').getByRole('button', { name: label }).click();
  // The list opens in a popover beside the dialog, which the dialog hides from the accessibility tree.
  const choice = page.locator('[role="option"]').filter({ hasText: option });
  // Choosing the value already chosen leaves the list open; a user closes it with Escape.
  if ((await choice.getAttribute('aria-selected')) === 'true') await page.keyboard.press('Escape');
  else await choice.click();
  // Until its closing animation ends, the popover counts as a second dialog.
  await choice.waitFor({ state: 'detached' });
}

describe('integration settings against the reference backend', () => {
  it('refuses an empty reference, saves a setting, and stores an aggregator key that is never shown again', async () => {
    const { page, errors, token } = await openAs(DEMO.platform, '/settings');
    type Setting = { id: string; ownerType: string; network: string; credentialRef: string; externalAccountId?: string; metadata?: Record<string, unknown> };
    const before = await list<Setting>(token, '/monetization/integration-settings');
    await page.getByRole('heading', { name: '授权连接' }).first().waitFor();

    // The setting dialog with an empty reference: the message, nothing sent.
    const posts = countRequests(page, 'POST', '/monetization/integration-settings');
    await page.getByRole('button', { name: '保存授权', exact: true }).click();
    let dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: '保存设置', exact: true }).click();
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe('请填写已保存授权');
    expect(posts()).toBe(0);

    // A valid reference as the platform default: the list grows by it.
    const account = `e2e-acc-${run}`;
    await chooseOption(page, '适用对象', '平台默认授权');
    await dialog.getByLabel('已保存授权').fill('vc_platform_adsense');
    await dialog.getByLabel('外部账号').fill(account);
    let settled = apiSettled(page);
    await dialog.getByRole('button', { name: '保存设置', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    const afterSetting = await list<Setting>(token, '/monetization/integration-settings');
    expect(afterSetting.length).toBe(before.length + 1);
    const saved = afterSetting.find((s) => s.externalAccountId === account);
    expect(saved).toMatchObject({ ownerType: 'platform', network: 'adsense', credentialRef: 'vc_platform_adsense' });
    await page.locator(`[data-setting-id="${saved!.id}"]`).waitFor();

    // The aggregator dialog: http is refused, https saves; the key and secret never come back.
    const key = `e2e-key-${run}`;
    const secret = `e2e-secret-${run}`;
    await page.getByRole('button', { name: '连接聚合商', exact: true }).click();
    dialog = page.getByRole('dialog');
    for (const label of ['访问密钥', '密钥密码']) {
      const input = dialog.getByLabel(label);
      expect(await input.getAttribute('type')).toBe('password');
      expect(await input.getAttribute('autocomplete')).toBe('new-password');
    }
    await dialog.getByLabel('报表地址').fill('http://agg.example/report');
    await dialog.getByLabel('访问密钥').fill(key);
    await dialog.getByLabel('密钥密码').fill(secret);
    await dialog.getByRole('button', { name: '保存授权', exact: true }).click();
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe('请填写以 HTTPS 开头的报表地址');
    await dialog.getByLabel('报表地址').fill('https://agg.example/report');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '保存授权', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    const afterCredential = await list<Setting>(token, '/monetization/integration-settings');
    expect(afterCredential.length).toBe(before.length + 2);
    const aggregator = afterCredential.find((s) => !afterSetting.some((o) => o.id === s.id));
    expect(aggregator).toMatchObject({ network: 'aggregator_x', ownerType: 'platform' });
    expect(aggregator!.metadata).toMatchObject({ reportEndpoint: 'https://agg.example/report', authHeaderName: 'X-API-Key', secretHeaderName: 'X-API-Secret' });
    expect(JSON.stringify(afterCredential)).not.toMatch(new RegExp(`${key}|${secret}`));
    expect(await page.content()).not.toMatch(new RegExp(`${key}|${secret}`));
    await page.getByRole('button', { name: '连接聚合商', exact: true }).click();
    dialog = page.getByRole('dialog');
    for (const label of ['访问密钥', '密钥密码', '报表地址']) expect(await dialog.getByLabel(label).inputValue()).toBe('');
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });

    // A merchant's own credential is filed under the merchant picked, and the list names it.
    const merchantAccount = `e2e-coral-${run}`;
    await page.getByRole('button', { name: '保存授权', exact: true }).click();
    dialog = page.getByRole('dialog');
    await chooseOption(page, '适用对象', '商户单独授权');
    await chooseOption(page, '选择商户', 'Coral Reader');
    await dialog.getByLabel('广告源', { exact: true }).fill('applovin');
    await dialog.getByLabel('已保存授权').fill('vc_platform_applovin');
    await dialog.getByLabel('外部账号').fill(merchantAccount);
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '保存设置', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    const own = (await list<Setting & { enterpriseId: string }>(token, '/monetization/integration-settings')).find((s) => s.externalAccountId === merchantAccount);
    expect(own).toMatchObject({ ownerType: 'enterprise', enterpriseId: 'ent_merchant_coral', network: 'applovin' });
    expect(await page.locator(`[data-setting-id="${own!.id}"]`).innerText()).toContain('Coral Reader');

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);
});

describe('mediation against the reference backend', () => {
  it('shows the ranking, saves a rule, refuses a negative floor, and lets a wrong unit be corrected', async () => {
    const { page, errors, token } = await openAs(DEMO.platform, '/mediation');
    await page.locator('[data-ranking-network]').first().waitFor();

    // A wrong unit: the panel fails, the unit field outside it stays usable.
    const unit = page.getByLabel('广告位', { exact: true });
    await unit.fill(`unit_nope_${run}`);
    await page.getByRole('button', { name: '重新排序', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: `unit_nope_${run}` }).waitFor();
    await unit.fill('unit_5');
    let settled = apiSettled(page);
    await page.getByRole('button', { name: '重新排序', exact: true }).click();
    await settled();
    await page.locator('[data-ranking-network]').first().waitFor();

    // A negative floor: the message, nothing sent.
    const saves = countRequests(page, 'POST', '/monetization/mediation/rules');
    await page.getByRole('button', { name: '保存规则', exact: true }).click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.getByLabel('广告位', { exact: true }).inputValue()).toBe('unit_5');
    await dialog.getByLabel('参与排序的广告源').fill('admob, adsense admob');
    await dialog.getByLabel('最低 eCPM').fill('-1');
    await dialog.getByRole('button', { name: '保存规则', exact: true }).click();
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe('最低 eCPM 必须是不小于 0 的数字');
    expect(saves()).toBe(0);

    // Floor " 0 " with the repeated network: two networks and a zero floor are stored.
    await dialog.getByLabel('最低 eCPM').fill(' 0 ');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '保存规则', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    expect(saves()).toBe(1);
    const body = camelCaseKeys((await apiCall(token, 'GET', '/monetization/mediation/rules?ad_unit_id=unit_5')).body);
    expect(body).toMatchObject({ enabledNetworks: ['admob', 'adsense'] });
    expect(micros((body as { floorEcpm: string }).floorEcpm)).toBe(0);
    expect(await page.getByRole('status').innerText()).toBe('已保存');

    // The wrong unit's two requests are refused with 404 on purpose.
    expect(unexpected(errors, /http 404: .*unit_nope_/, /console: Failed to load resource: .* 404/)).toEqual([]);
    await page.context().close();
  }, 120_000);
});

describe('the advertiser launch chain against the reference backend', () => {
  it('creates, approves, launches and spends on a campaign that then fills, and recharges the balance', async () => {
    const platformToken = await apiToken(DEMO.platform);
    const { page, errors, token } = await openAs(DEMO.advertiser, '/creatives');
    type Balance = { currency: string; availableAmount: string; spentTotal: string; advertiserId: string };
    const usd = async () => (await list<Balance>(token, '/monetization/dsp/balances?limit=20')).find((b) => b.currency === 'USD' && b.advertiserId === 'ent_adv_brightwave')!;

    // A creative of type video, submitted for review from the dialog, approved by a reviewer.
    const material = `https://cdn.example/e2e-${run}.mp4`;
    await page.getByRole('button', { name: '打开素材表单', exact: true }).click();
    let dialog = page.getByRole('dialog');
    await chooseOption(page, '素材类型', '视频');
    await dialog.getByLabel('素材地址或编号').fill(material);
    let settled = apiSettled(page);
    await dialog.getByRole('button', { name: '创建素材', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    type Creative = { id: string; type: string; materialRef: string; auditStatus: string };
    const creative = (await list<Creative>(token, '/monetization/dsp/creatives?limit=40')).find((c) => c.materialRef === material)!;
    expect(creative).toMatchObject({ type: 'video', auditStatus: 'draft' });
    await page.getByRole('button', { name: '打开素材表单', exact: true }).click();
    dialog = page.getByRole('dialog');
    expect(await dialog.getByLabel('素材 ID').inputValue()).toBe(creative.id);
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '提交审核', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    expect(await page.getByRole('button', { name: `提交审核 ${creative.id}`, exact: true }).isDisabled()).toBe(true);
    const decided = await apiCall(platformToken, 'POST', `/monetization/dsp/creatives/${creative.id}/decision`, { status: 'approved' });
    expect(decided.status).toBe(200);

    // The chain on the campaign desk: campaign, ad group, ad; each id feeds the next form.
    await goTo(page, '/campaigns');
    const name = `E2E launch ${run}`;
    await page.getByRole('button', { name: '打开上线表单', exact: true }).click();
    dialog = page.getByRole('dialog');
    await dialog.getByLabel('活动名称').fill(name);
    await dialog.getByLabel('出价', { exact: true }).fill('90');
    await dialog.getByLabel('每日预算').fill('500');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '创建广告活动', exact: true }).click();
    await settled();
    type Campaign = { id: string; name: string; status: string; totalSpend: string };
    const campaigns = async () => list<Campaign>(token, '/monetization/dsp/campaigns?limit=50');
    const campaign = (await campaigns()).find((c) => c.name === name)!;
    expect(campaign.status).toBe('draft');
    expect(await dialog.getByLabel('活动 ID').inputValue()).toBe(campaign.id);

    await dialog.getByLabel('投放组名称').fill(`E2E group ${run}`);
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '创建投放组', exact: true }).click();
    await settled();
    const groups = await list<{ id: string; name: string }>(token, `/monetization/dsp/ad-groups?campaign_id=${campaign.id}`);
    expect(groups.map((g) => g.name)).toEqual([`E2E group ${run}`]);
    expect(await dialog.getByLabel('投放组 ID').inputValue()).toBe(groups[0].id);

    await dialog.getByLabel('素材 ID').fill(creative.id);
    await dialog.getByLabel('落地页地址').fill('https://brightwave.example/e2e');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '创建广告', exact: true }).click();
    await settled();
    const ads = await list<{ id: string; creativeId: string }>(token, `/monetization/dsp/ads?ad_group_id=${groups[0].id}`);
    expect(ads.map((a) => a.creativeId)).toEqual([creative.id]);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    // Launch from the row, and pick the new ad from the list.
    settled = apiSettled(page);
    await page.getByRole('button', { name: `上线 ${name}`, exact: true }).click();
    await settled();
    expect((await campaigns()).find((c) => c.id === campaign.id)!.status).toBe('active');
    await page.getByRole('button', { name: `使用 ${ads[0].id}`, exact: true }).first().click();

    // Spend 0.5 on it, then ask which direct ad fills unit_1: ours, at the highest bid.
    const spentBefore = micros((await usd()).spentTotal);
    await page.getByRole('button', { name: '打开上线表单', exact: true }).click();
    dialog = page.getByRole('dialog');
    expect(await dialog.getByLabel('广告 ID').inputValue()).toBe(ads[0].id);
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '记录消耗', exact: true }).click();
    await settled();
    expect(micros((await campaigns()).find((c) => c.id === campaign.id)!.totalSpend)).toBe(500_000);
    const fillAnswer = latestAnswer<Record<string, unknown>>(page, '/monetization/dsp/direct-fill');
    await dialog.getByLabel('广告位', { exact: true }).fill('unit_1');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '预览可投放状态', exact: true }).click();
    await settled();
    expect(await dialog.locator('[data-direct-fill]').innerText()).toBe(`可投放状态 可投放 · 广告 ${ads[0].id}`);
    expect(fillAnswer()).toMatchObject({ status: 'filled', adId: ads[0].id, campaignId: campaign.id });
    await page.keyboard.press('Escape');

    // Prepay: consumed rose by the 0.5; a recharge of 100 raises the available amount by 100.
    await goTo(page, '/prepay');
    const row = page.locator('[data-balance-currency="USD"]').first();
    // the amount as shown is money to the cent; the exact amount is its tooltip
    const shown = async (which: string) => {
      const amount = row.locator(`[data-balance="${which}"]`);
      expect(await amount.innerText()).toMatch(/^\$[\d,]+\.\d{2}$/);
      return micros((await amount.getAttribute('title')) ?? undefined);
    };
    expect(await shown('spent')).toBe(spentBefore + 500_000);
    const availableBefore = micros((await usd()).availableAmount);
    expect(await shown('available')).toBe(availableBefore);

    const recharges = countRequests(page, 'POST', '/monetization/dsp/recharges');
    await page.getByRole('button', { name: '充值', exact: true }).click();
    dialog = page.getByRole('dialog');
    const amount = dialog.getByLabel('金额');
    await amount.fill('abc');
    await dialog.getByRole('button', { name: '充值', exact: true }).click();
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe(zh('Amount must be positive'));
    expect(recharges()).toBe(0);
    await amount.fill('100.00');
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '充值', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await settled();
    expect(recharges()).toBe(1);
    expect(micros((await usd()).availableAmount)).toBe(availableBefore + 100_000_000);
    expect(await shown('available')).toBe(availableBefore + 100_000_000);
    // credited at once, and the page says no payment was taken
    await page.getByText('充值状态 已入账 · 参考后端无支付渠道').waitFor();
    expect(await page.getByText(/支付成功|succeeded/).count()).toBe(0);

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 180_000);
});
