import '../../shared/testEnvironment';
import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import i18next, { type i18n as I18n } from 'i18next';
import type { ComponentType } from 'react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { AutoTranslate } from '../../../frame/autotranslate';
import NetworkAccountsPage from '../accounts/NetworkAccountsPage';
import AdSpacesPage from '../adSpaces/AdSpacesPage';
import AdUnitsPage from '../adUnits/AdUnitsPage';
import MediaAppsPage from '../mediaApps/MediaAppsPage';
import NetworkRegistryPage from './NetworkRegistryPage';

/**
 * Latin words a Chinese screen keeps: brand, platform and unit names and the
 * technical abbreviations Chinese software writes in Latin letters.
 */
const KEPT = new Set(['SDK', 'Shopify', 'Shoplazza', 'Android', 'iOS', 'H5', 'ID', 'API', 'HTTPS', 'AdSense', 'OAuth', 'USD', 'EUR', 'CNY']);

/** Every Latin word left outside translate="no" subtrees, in texts and translated attributes. */
function leftovers(root: Element): string[] {
  const found: string[] = [];
  const check = (where: string, text: string | null) => {
    for (const word of text?.match(/[A-Za-z][A-Za-z0-9_-]*/g) ?? []) if (!KEPT.has(word)) found.push(`${where}: ${text}`);
  };
  const kept = (node: Node) => !!(node instanceof Element ? node : node.parentElement)?.closest('[translate="no"]');
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) if (!kept(node) && node.parentElement?.closest('[aria-hidden="true"], select') === null) check('text', node.nodeValue);
  for (const element of root.querySelectorAll('*')) {
    if (kept(element)) continue;
    for (const name of ['aria-label', 'title', 'placeholder']) check(name, element.getAttribute(name));
  }
  return found.filter((entry) => !/^aria-label: (Close|Dismiss)$/.test(entry));
}

// The seeded networks' own texts included, since they reach the screen as they are.
const NETWORKS = [
  { network: 'admob', authType: 'oauth', supportedPlacements: ['banner', 'interstitial', 'rewarded', 'native'], supportedCurrencies: ['USD'], credentialSchema: [{ fieldCode: 'publisherId', label: 'Publisher ID', type: 'text', required: true, helpText: 'pub-xxxxxxxxxxxxxxxx' }, { fieldCode: 'oauth', label: 'Google account', type: 'oauth', required: true }], revenueGranularity: 'account-daily' },
  { network: 'adsense', authType: 'oauth', supportedPlacements: ['banner', 'feed'], supportedCurrencies: ['USD', 'EUR'], credentialSchema: [{ fieldCode: 'clientId', label: 'AdSense client', type: 'text', required: true }], revenueGranularity: 'site-daily' },
  { network: 'applovin', authType: 'api_key', supportedPlacements: ['rewarded'], supportedCurrencies: ['USD'], credentialSchema: [{ fieldCode: 'reportKey', label: 'Report key', type: 'password', required: true, helpText: 'Stored in the vault' }, { fieldCode: 'sdkKey', label: 'SDK key', type: 'text', required: false }], revenueGranularity: 'ad-unit-daily' },
  { network: 'unity', authType: 'api_key', supportedPlacements: ['splash'], supportedCurrencies: ['USD'], credentialSchema: [{ fieldCode: 'organizationId', label: 'Organization', type: 'text', required: true }, { fieldCode: 'apiKey', label: 'API key', type: 'password', required: true }] },
  { network: 'pangle', authType: 'api_key', supportedPlacements: ['feed'], supportedCurrencies: ['CNY'], credentialSchema: [{ fieldCode: 'userId', label: 'User ID', type: 'text', required: true }, { fieldCode: 'securityKey', label: 'Security key', type: 'password', required: true }] },
  { network: 'aggregator_x', authType: 'partner-id', supportedPlacements: ['banner'], supportedCurrencies: ['USD'], credentialSchema: [{ fieldCode: 'partnerId', label: 'Partner ID', type: 'text', required: true }, { fieldCode: 'reportEndpoint', label: 'Report endpoint', type: 'url', required: true, helpText: 'HTTPS only' }] },
];

const api = {
  listNetworks: vi.fn(async () => NETWORKS),
  listAccounts: vi.fn(async () => [{ id: 'acc_1', externalAccountId: 'ext-1', network: 'applovin', enterpriseId: 'ent_m', status: 'linked' }]),
  listAdUnits: vi.fn(async () => [{ id: 'u1', name: 'Home Banner', network: 'admob', adFormat: 'banner', typeOs: 'android', auditStatus: 'approved', enabled: true }]),
  queryReport: vi.fn(async () => ({ rows: [] })),
  listMediaApps: vi.fn(async () => [{ id: 'app_1', name: 'Puzzle', platform: 'android', appKey: 'lk_1234567890abc', adSpaceCount: 1, status: 'pending', allowedOrigins: ['https://a.example'] }]),
  listAdSpaces: vi.fn(async () => [{ id: 'sp_1', name: 'Feed', adFormat: 'feed', area: 'overseas', enabled: true, status: 'approved' }]),
} as unknown as MonetizationApi;

let i18n: I18n;

afterEach(cleanup);

beforeEach(async () => {
  i18n = i18next.createInstance();
  await i18n.init({ lng: 'zh-CN', fallbackLng: 'zh-CN', supportedLngs: ['zh-CN', 'en-US'], resources: {} });
});

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const PAGES: Array<[string, ComponentType<{ view: 'platform'; api: MonetizationApi; scopes: string[] }>, string]> = [
  ['registry', NetworkRegistryPage, '广告源接入能力'],
  ['accounts', NetworkAccountsPage, '新增授权账户'],
  ['media apps', MediaAppsPage, '接入向导'],
  ['ad spaces', AdSpacesPage, '保存广告位'],
  ['ad units', AdUnitsPage, 'Home Banner'],
];

describe('inventory pages in zh-CN', { timeout: 60_000 }, () => {
  it.each(PAGES)('the %s page leaves no English outside codes', async (_name, Page, marker) => {
    const { container } = render(
      <I18nextProvider i18n={i18n}>
        <AutoTranslate>
          <Page view="platform" api={api} scopes={['platform:monetization:manage']} />
        </AutoTranslate>
      </I18nextProvider>,
    );
    await screen.findAllByText(marker);
    await settle();
    expect(leftovers(container)).toEqual([]);
  });

  it('the link modal, rendered outside the page, shows its fields and checks in Chinese', async () => {
    render(
      <I18nextProvider i18n={i18n}>
        <AutoTranslate>
          <NetworkAccountsPage view="platform" api={api} />
        </AutoTranslate>
      </I18nextProvider>,
    );
    await userEvent.click(await screen.findByRole('button', { name: '新增授权账户' }, { timeout: 5000 }));
    const dialog = await screen.findByRole('dialog');
    await userEvent.click(screen.getByRole('button', { name: '保存账户' }));
    await settle();
    expect(dialog.textContent).toContain('请填写已保存授权');
    expect(dialog.textContent).toContain('请填写发布商 ID');
    expect(leftovers(dialog)).toEqual([]);
  });
});
