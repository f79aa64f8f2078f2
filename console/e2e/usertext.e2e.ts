import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { translateText } from '../src/frame/autotranslate/translate';
import { apiCall, apiSettled, apiToken, CONSOLE_ORIGIN, DEMO, launchBackendChromium, signIn, unexpected } from './backend';

// Names that users type are shown exactly as typed in zh-CN, even when they are
// made of words the interface glossary knows. The scratch database is shared
// with the other e2e files, so every name carries this run's suffix.
let browser: Browser;
const run = Date.now().toString(36);
const zh = (text: string) => translateText(text, 'zh-CN');

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

async function goTo(page: Page, path: string): Promise<void> {
  const settled = apiSettled(page);
  await page.goto(`${CONSOLE_ORIGIN}${path}`);
  await page.getByTestId('monetization-page-shell').waitFor();
  await settled();
}

describe('names made of glossary words in zh-CN', () => {
  it('a campaign and its ad group created through the form are listed exactly as typed', async () => {
    const campaignName = `Q3 sponsored traffic ${run}`;
    const groupName = `Revenue Campaign ${run}`;
    // each would be rewritten if the translation reached it
    expect(zh(campaignName)).not.toBe(campaignName);
    expect(zh(groupName)).not.toBe(groupName);

    const { page, errors } = await signIn(browser, DEMO.advertiser);
    await goTo(page, '/campaigns');
    await page.getByRole('button', { name: '打开上线表单', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('活动名称').fill(campaignName);
    await dialog.getByLabel('出价', { exact: true }).fill('90');
    await dialog.getByLabel('每日预算').fill('500');
    let settled = apiSettled(page);
    await dialog.getByRole('button', { name: '创建广告活动', exact: true }).click();
    await settled();
    await dialog.getByLabel('投放组名称').fill(groupName);
    settled = apiSettled(page);
    await dialog.getByRole('button', { name: '创建投放组', exact: true }).click();
    await settled();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    const campaignRow = page.locator('section[aria-label="广告活动"]').getByRole('listitem').filter({ hasText: campaignName });
    await campaignRow.waitFor();
    expect(await campaignRow.getByText(campaignName, { exact: true }).textContent()).toBe(campaignName);
    // the row's launch button is still named after the campaign as typed
    expect(await campaignRow.getByRole('button', { name: `上线 ${campaignName}`, exact: true }).count()).toBe(1);
    const groupRow = page.locator('section[aria-label="投放组"]').getByRole('listitem').filter({ hasText: groupName });
    expect(await groupRow.getByText(groupName, { exact: true }).textContent()).toBe(groupName);
    expect(await page.getByText(zh(campaignName), { exact: true }).count()).toBe(0);
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);

  it('an API key named with glossary words is listed and offered for revoking by its own name', async () => {
    const name = `Network Budget ${run}`;
    expect(zh(name)).not.toBe(name);
    const token = await apiToken(DEMO.platform);
    const created = await apiCall(token, 'POST', '/monetization/open/api-keys', { name, scopes: ['monetization:revenue:read'] });
    expect(created.status).toBeLessThan(300);
    const keyId = (created.body as { id: string }).id;
    try {
      const { page, errors } = await signIn(browser, DEMO.platform);
      await goTo(page, '/open-api');
      const row = page.locator(`[data-api-key="${keyId}"]`);
      expect(await row.getByText(name, { exact: true }).textContent()).toBe(name);
      expect(await row.getByRole('button', { name: `停用 ${name}`, exact: true }).count()).toBe(1);
      expect(unexpected(errors)).toEqual([]);
      await page.context().close();
    } finally {
      // keys per enterprise are capped and the database is shared with the other files
      await apiCall(token, 'DELETE', `/monetization/open/api-keys/${keyId}`);
    }
  }, 120_000);
});
