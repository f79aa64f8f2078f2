import '../../shared/testEnvironment';
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import i18next, { type i18n as I18n } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { beforeEach, describe, expect, it } from 'vitest';
import { AutoTranslate } from '../../../frame/autotranslate';
import type { ReportResult } from '../../../frame/format';
import { Cockpit } from './cockpit';
import { buildCockpitModel, previewCockpitModel, type CockpitModel } from './cockpitModel';

/** Latin words a Chinese screen may keep: unit names, currency codes, and the fixture's own data. */
const KEPT = new Set(['eCPM', 'CPM', 'CTR', 'USD', 'acme_shop', 'alpha', 'home_banner', 'Spring', 'sale', 'A', 'AS', 'HB', 'SS']);

const rows = [
  { network: 'alpha', ad_unit: 'home_banner', downstream_merchant: 'acme_shop', quantity_request: 100, quantity_fill: 88, quantity_show: 80, quantity_click: 3, gross_revenue: 20, fee_received: 16, platform_margin: 4, cpm: 1 },
];

function loadedModel(view: string): CockpitModel {
  const report: ReportResult = {
    enterpriseId: 'ent-1',
    projection: { view, columns: [] },
    rows,
    query: { groupByList: ['network', 'ad_unit'], metrics: [], revenueBasis: 'estimated', dateRange: { from: '2026-01-01', to: '2026-01-31' } },
  };
  return buildCockpitModel({
    view,
    report,
    balances: [{ currency: 'USD', availableAmount: '5', pendingAmount: '2', withdrawnTotal: '1' }],
    withdrawals: [{ status: 'approved' }],
    advertiserBalances: [{ currency: 'USD', availableAmount: '5', spentTotal: '3' }],
    campaigns: [{ id: 'c1', name: 'Spring sale', status: 'active', totalSpend: '3', todaySpend: '1', bid: '2' }],
  });
}

/** Every Latin word left in the texts and translated attributes under `root`, with where it stands. */
function leftovers(root: Element): string[] {
  const found: string[] = [];
  const check = (where: string, text: string | null) => {
    for (const word of text?.match(/[A-Za-z][A-Za-z0-9_-]*/g) ?? []) {
      if (!KEPT.has(word)) found.push(`${where}: ${text}`);
    }
  };
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) check('text', node.nodeValue);
  for (const element of root.querySelectorAll('*')) {
    for (const name of ['aria-label', 'title', 'placeholder']) check(name, element.getAttribute(name));
  }
  return found;
}

let i18n: I18n;

beforeEach(async () => {
  i18n = i18next.createInstance();
  await i18n.init({ lng: 'zh-CN', fallbackLng: 'zh-CN', supportedLngs: ['zh-CN', 'en-US'], resources: {} });
});

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

async function mount(model: CockpitModel) {
  const view = render(
    <I18nextProvider i18n={i18n}>
      <AutoTranslate>
        <Cockpit model={model} />
      </AutoTranslate>
    </I18nextProvider>,
  );
  await settle();
  return view;
}

describe('home cockpit in zh-CN', { timeout: 60_000 }, () => {
  it.each(['platform', 'agent', 'merchant', 'advertiser'])('%s view leaves no English on screen, loading or loaded', async (view) => {
    for (const model of [previewCockpitModel(view), loadedModel(view)]) {
      const { container, unmount } = await mount(model);
      expect(leftovers(container)).toEqual([]);
      unmount();
    }
  });

  it('shows the agent texts that used to stay half English in Chinese, and English again in en-US', async () => {
    const { container } = await mount(loadedModel('agent'));
    for (const text of ['有效商户', '平均填充率', '待结算敞口', '下游异常', '本级及下游收益', '分成预估', '下游构成', '商户', '分成', '打开余额', '88.0 % 填充率']) {
      expect(screen.getAllByText(text).length).toBeGreaterThan(0);
    }
    expect(container.querySelector('[aria-label="下游异常 健康度"]')).not.toBeNull();
    await act(async () => {
      await i18n.changeLanguage('en-US');
    });
    await settle();
    expect(screen.getAllByText('Active merchants').length).toBeGreaterThan(0);
    expect(screen.getAllByText('Open balance').length).toBeGreaterThan(0);
  });

  it('translates what opens outside the page: the decision drawer, a stage popover and the actions menu', async () => {
    await mount(loadedModel('merchant'));
    await userEvent.click(document.querySelector('[data-dashboard-action="queue-primary"]') as HTMLElement);
    await settle();
    const drawer = await screen.findByRole('dialog');
    // the component library's own close-button names are not page texts
    const pageTexts = (root: Element) => leftovers(root).filter((entry) => !/^aria-label: (Close|Dismiss)$/.test(entry));
    expect(pageTexts(drawer)).toEqual([]);
    expect(drawer.textContent).toContain('88.0 % 填充率');
    await userEvent.keyboard('{Escape}');
    await settle();

    await userEvent.click(screen.getAllByRole('button', { name: /填充/ }).find((button) => button.textContent?.includes('88.0 %'))!);
    await settle();
    const popover = await screen.findByText(/为本环节结果/);
    expect(popover.textContent).toBe('88.0 % 为本环节结果，检测到 1 个异常。');
    await userEvent.keyboard('{Escape}');
    await settle();

    await userEvent.click(screen.getByRole('button', { name: '看板操作' }));
    await settle();
    const items = (await screen.findAllByRole('menuitem')).map((item) => item.textContent);
    expect(items).toEqual(['刷新数据', '打开报表', '查看预警']);
  });
});
