import { describe, expect, it } from 'vitest';
import { readCampaigns, recordList, reportResponse } from '../../../api/monetizationApi';
import { defaultDateRange, type ReportResult } from '../../../frame/format';
import {
  activeMerchantCount,
  buildCockpitModel,
  kpiFamily,
  kpiIcon,
  lowFillUnitCount,
  mixInitials,
  previewCockpitModel,
  rateProgress,
  stageSentence,
  trendChartOption,
  urgentCount,
  type CockpitInputs,
  type CockpitModel,
} from './cockpitModel';

type Row = Record<string, number | string | null | undefined>;

function report(rows: Row[], query: Partial<NonNullable<ReportResult['query']>> | null = {}): ReportResult {
  return {
    enterpriseId: 'ent-1',
    projection: { view: 'platform', columns: [] },
    rows,
    ...(query === null
      ? {}
      : { query: { groupByList: ['network'], metrics: [], dateRange: { from: '2026-01-01', to: '2026-01-31' }, ...query } }),
  };
}

/** Loose fixtures, read the way the API client reads the service's answers. */
type LooseInputs = Partial<Record<Exclude<keyof CockpitInputs, 'view'>, unknown>>;

function inputs(view: string, overrides: LooseInputs = {}): CockpitInputs {
  const o: LooseInputs = { report: report([]), ...overrides };
  return {
    view,
    report: reportResponse(o.report),
    ...(o.totals === undefined ? {} : { totals: reportResponse(o.totals) }),
    ...(o.units === undefined ? {} : { units: reportResponse(o.units) }),
    balances: recordList(o.balances),
    withdrawals: recordList(o.withdrawals),
    advertiserBalances: recordList(o.advertiserBalances),
    campaigns: readCampaigns(o.campaigns),
  };
}

const byLabel = <T extends { label: string }>(list: T[], label: string): T => {
  const found = list.find((item) => item.label === label);
  if (!found) throw new Error(`no entry ${label} in ${list.map((item) => item.label).join(', ')}`);
  return found;
};
const kpi = (model: CockpitModel, label: string) => byLabel(model.kpis, label);
const stage = (model: CockpitModel, label: string) => byLabel(model.flow.stages, label);
const queueItem = (model: CockpitModel, label: string) => byLabel(model.queue, label);
const funnel = (requests: number, fills: number, shows = fills, clicks = 0): Row => ({
  network: 'alpha',
  quantity_request: requests,
  quantity_fill: fills,
  quantity_show: shows,
  quantity_click: clicks,
});

describe('command', () => {
  it.each([
    ['platform', 'Platform cockpit', 'All monetization'],
    ['agent', 'Agent cockpit', 'Subtree'],
    ['merchant', 'Merchant cockpit', 'Own inventory'],
    ['advertiser', 'Advertiser cockpit', 'Own campaigns'],
    ['someone-else', 'Merchant cockpit', 'All monetization'],
  ])('%s reads as %s with scope %s', (view, roleLabel, scope) => {
    const model = buildCockpitModel(inputs(view, { report: report([], { revenueBasis: 'settled' }) }));
    expect(model.command).toEqual({
      roleLabel,
      basis: 'settled',
      currency: 'USD',
      dateRange: '2026-01-01 - 2026-01-31',
      freshness: 'Synced just now',
      scope,
    });
  });

  it('falls back to the estimated basis and "Current period" without a query', () => {
    const command = buildCockpitModel(inputs('merchant', { report: report([], null) })).command;
    expect(command.basis).toBe('estimated');
    expect(command.dateRange).toBe('Current period');
    expect(buildCockpitModel(inputs('merchant', { report: null })).command.dateRange).toBe('Current period');
  });
});

describe('zero inputs', () => {
  it.each([
    ['platform', ['Gross revenue', 'Net payable', 'Platform margin', 'Take rate', 'eCPM', 'Fill rate', 'Open exceptions']],
    ['agent', ['Downline net', 'Agent commission', 'Active merchants', 'Average fill', 'eCPM', 'Pending exposure', 'Downline exceptions']],
    ['merchant', ['Net revenue', 'Available balance', 'Pending settlement', 'eCPM', 'Fill rate', 'Impressions', 'Low ad units']],
    ['advertiser', ['Spend', 'Prepaid balance', 'Impressions', 'Clicks', 'CTR', 'Avg eCPM', 'Active campaigns']],
  ])('%s: seven KPIs, zero money in USD, rates as --, empty mix', (view, labels) => {
    const model = buildCockpitModel(inputs(view));
    expect(model.kpis.map((k) => k.label)).toEqual(labels);
    for (const { value } of [...model.kpis, ...model.financial, ...model.flow.stages]) {
      if (value.startsWith('$')) expect(value).toBe('$0.00');
      else if (value.endsWith('%')) expect(value).toBe('--');
      else expect(['0', '--']).toContain(value);
    }
    expect(model.flow.stages).toHaveLength(5);
    expect(model.financial).toHaveLength(3);
    expect(model.opportunities).toHaveLength(2);
    expect(model.confidence).toHaveLength(3);
    expect(model.mix.rows).toEqual([]);
  });

  it('supply views are healthy where both sides are 0', () => {
    const model = buildCockpitModel(inputs('platform'));
    expect(kpi(model, 'Fill rate')).toMatchObject({ value: '--', tone: 'good' });
    expect(kpi(model, 'Open exceptions')).toMatchObject({ value: '0', tone: 'good' });
    expect(model.flow.stages.map((s) => [s.label, s.rate, s.exceptions, s.tone])).toEqual([
      ['Requests', '100%', 0, 'neutral'],
      ['Fills', '--', 0, 'good'],
      ['Impressions', '--', 0, 'good'],
      ['Clicks', '--', 0, 'neutral'],
      ['Revenue', '$0.00', 0, 'good'],
    ]);
    expect(model.queue.map((q) => [q.label, q.severity])).toEqual([
      ['Payout approvals', 'good'],
      ['Fill health', 'good'],
      ['Revenue sync', 'neutral'],
    ]);
  });

  it('open exceptions count only approved withdrawals when the report is empty', () => {
    const withdrawals = [{ status: 'approved' }, { status: 'requested' }, { status: 'approved' }, { status: 'paid' }, null];
    const model = buildCockpitModel(inputs('platform', { withdrawals }));
    expect(kpi(model, 'Open exceptions')).toMatchObject({ value: '2', tone: 'warning' });
  });

  it('advertiser with nothing funded raises the wallet', () => {
    const model = buildCockpitModel(inputs('advertiser'));
    expect(model.flow.stages.map((s) => [s.label, s.value, s.rate, s.exceptions, s.tone])).toEqual([
      ['Budget', '$0.00', 'funded', 1, 'danger'],
      ['Spend', '$0.00', 'active', 0, 'warning'],
      ['Impressions', '0', 'served', 1, 'warning'],
      ['Clicks', '0', '--', 0, 'neutral'],
      ['Conversion', '--', 'not connected', 0, 'neutral'],
    ]);
    expect(model.queue).toEqual([
      { severity: 'danger', label: 'Prepaid balance', object: 'Wallet', impact: '$0.00 available', action: 'Recharge' },
      { severity: 'warning', label: 'Campaign delivery', object: '0 active', impact: '0 campaigns tracked', action: 'View campaign' },
    ]);
    expect(byLabel(model.confidence, 'Wallet state')).toEqual({ label: 'Wallet state', value: 'Needs funds', tone: 'danger' });
  });
});

describe('fill and impression thresholds', () => {
  it.each([
    // requests, fills, fill text, healthy
    [100, 89, '89.0 %', false],
    [100, 90, '90.0 %', true],
    [30, 27, '90.0 %', true],
    [0, 5, '--', true],
  ])('%d requests, %d fills', (requests, fills, text, healthy) => {
    const tone = healthy ? 'good' : 'warning';
    const platform = buildCockpitModel(inputs('platform', { report: report([funnel(requests, fills)]) }));
    expect(kpi(platform, 'Fill rate')).toMatchObject({ value: text, tone });
    expect(stage(platform, 'Fills')).toMatchObject({ rate: text, exceptions: healthy ? 0 : 1, tone });
    expect(queueItem(platform, 'Fill health')).toMatchObject({ severity: tone, impact: `${text} fill rate` });
    expect(platform.mix.rows[0].tone).toBe(tone);
    // the one unit of the fixture is low exactly when it misses the target fill
    expect(kpi(platform, 'Open exceptions').value).toBe(healthy ? '0' : '1');
    const merchant = buildCockpitModel(inputs('merchant', { report: report([funnel(requests, fills)]) }));
    expect(kpi(merchant, 'Low ad units')).toMatchObject({ value: healthy ? '0' : '1', tone });
  });

  it.each([
    [100, 74, 1, 'warning', '74.0 %'],
    [100, 75, 0, 'good', '75.0 %'],
  ])('%d fills and %d impressions', (fills, shows, exceptions, tone, rate) => {
    const model = buildCockpitModel(inputs('merchant', { report: report([funnel(fills, fills, shows)]) }));
    expect(stage(model, 'Impressions')).toMatchObject({ exceptions, tone, rate });
  });

  it('platform with three approved withdrawals and a fill shortfall', () => {
    const withdrawals = [{ status: 'approved' }, { status: 'approved' }, { status: 'approved' }];
    const model = buildCockpitModel(inputs('platform', { withdrawals, report: report([funnel(100, 85)]) }));
    expect(kpi(model, 'Open exceptions')).toMatchObject({ value: '4', tone: 'warning' });
    expect(queueItem(model, 'Payout approvals')).toEqual({
      severity: 'warning',
      label: 'Payout approvals',
      object: '3 approved',
      impact: 'cash movement waiting',
      action: 'Approve payout',
    });
    expect(urgentCount(model.queue)).toBe(2);
  });
});

describe('revenue figures', () => {
  const rows: Row[] = [
    { network: 'alpha', ad_unit: 'home_banner', quantity_request: '1000', quantity_fill: 950, quantity_show: 900, quantity_click: 9, gross_revenue: '12.5', fee_received: 9, platform_margin: 3.5, cpm: 10 },
    { network: 'beta', quantity_request: 1000, quantity_fill: 'n/a', quantity_show: 100, quantity_click: 1, gross_revenue: 7.5, fee_received: 1, platform_margin: 'x', cpm: 10 },
  ];

  it('platform sums the rows and takes eCPM from net revenue over impressions', () => {
    const model = buildCockpitModel(inputs('platform', { report: report(rows) }));
    expect(model.kpis.map((k) => [k.label, k.value, k.delta, k.tone])).toEqual([
      ['Gross revenue', '$20.00', 'all supply', 'good'],
      ['Net payable', '$10.00', 'payee share', 'good'],
      ['Platform margin', '$3.50', 'retained', 'good'],
      ['Take rate', '17.5 %', 'margin / gross', 'neutral'],
      ['eCPM', '$10.00', 'net / impressions', 'neutral'],
      ['Fill rate', '47.5 %', 'fills / requests', 'warning'],
      ['Open exceptions', '1', 'needs review', 'warning'],
    ]);
    expect(stage(model, 'Revenue')).toMatchObject({ value: '$20.00', rate: '$10.00' });
    expect(model.financial).toEqual([
      { label: 'Net payable', value: '$10.00', hint: 'payee share' },
      { label: 'Pending', value: '$0.00', hint: 'settlement' },
      { label: 'Margin retained', value: '$3.50', hint: 'platform' },
    ]);
  });

  it('eCPM is 0 without impressions whatever the net revenue', () => {
    const model = buildCockpitModel(inputs('merchant', { report: report([{ fee_received: 50, quantity_show: 0 }]) }));
    expect(kpi(model, 'eCPM').value).toBe('$0.00');
    expect(kpi(model, 'Net revenue').value).toBe('$50.00');
    expect(stage(model, 'Revenue')).toMatchObject({ value: '$50.00', rate: '$0.00' });
  });

  it('merchant and agent read the first payee balance, camelCase first, snake_case otherwise', () => {
    const balances = [
      { currency: 'USD', availableAmount: '40.5', available_amount: 1, pending_amount: 12, withdrawn_total: '7' },
      { currency: 'EUR', availableAmount: 999 },
    ];
    const merchant = buildCockpitModel(inputs('merchant', { balances }));
    expect(kpi(merchant, 'Available balance')).toMatchObject({ value: '$40.50', tone: 'good' });
    expect(kpi(merchant, 'Pending settlement')).toMatchObject({ value: '$12.00', tone: 'warning' });
    expect(merchant.financial).toEqual([
      { label: 'Available', value: '$40.50', hint: 'withdrawable' },
      { label: 'Pending', value: '$12.00', hint: 'settlement' },
      { label: 'Withdrawn', value: '$7.00', hint: 'lifetime' },
    ]);
    expect(kpi(buildCockpitModel(inputs('merchant')), 'Available balance').tone).toBe('neutral');
    const agent = buildCockpitModel(inputs('agent', { balances }));
    expect(kpi(agent, 'Pending exposure').value).toBe('$12.00');
    expect(queueItem(agent, 'Downline review')).toEqual({
      severity: 'neutral',
      label: 'Downline review',
      object: 'Subtree',
      impact: 'Synced just now',
      action: 'Open report',
    });
    expect(agent.opportunities[1].action).toBe('Open balance');
  });
});

describe('currency', () => {
  it.each([
    ['merchant', [{ currency: 'CNY' }], [{ currency: 'EUR' }], 'CNY'],
    ['merchant', [], [{ currency: 'EUR' }], 'EUR'],
    ['merchant', [{ currency: '  ' }], [], 'USD'],
    ['advertiser', [{ currency: 'CNY' }], [], 'USD'],
    ['advertiser', [{ currency: 'CNY' }], [{ currency: 'JPY' }], 'JPY'],
  ])('%s with payee %j and advertiser %j balances -> %s', (view, balances, advertiserBalances, currency) => {
    expect(buildCockpitModel(inputs(view, { balances, advertiserBalances })).command.currency).toBe(currency);
  });

  it('a first balance in CNY writes every amount in yuan', () => {
    const model = buildCockpitModel(
      inputs('merchant', { balances: [{ currency: 'CNY', availableAmount: 1234.5 }], report: report([{ fee_received: 3, cpm: 2, quantity_show: 1000 }]) }),
    );
    expect(kpi(model, 'Available balance').value).toBe('¥1,234.50');
    const amounts = [...model.kpis, ...model.financial].map((e) => e.value).filter((v) => /\d\.\d\d$/.test(v));
    expect(amounts.length).toBeGreaterThan(4);
    for (const amount of amounts) expect(amount).toMatch(/^¥\d/);
    expect(model.mix.rows[0].cells.slice(1, 3)).toEqual(['¥3.00', '¥2.00']);
  });
});

describe('advertiser', () => {
  const wallet = [{ currency: 'USD', availableAmount: 80, spentTotal: 500 }];
  const campaigns = [
    { id: 'c-1', name: 'Spring sale', status: 'active', total_spend: 120, totalSpend: 999, today_spend: 4, bid: '1.5' },
    { id: 'c-2', name: 'Retargeting', status: 'paused', totalSpend: '30', today_spend: '1.25', bid: 2 },
    { name: null, status: 'active' },
  ];

  it('spend is the campaigns total even when the wallet reports another', () => {
    const model = buildCockpitModel(
      inputs('advertiser', { advertiserBalances: wallet, campaigns, report: report([{ quantity_show: 2000, quantity_click: 50, fee_received: 4 }]) }),
    );
    expect(model.kpis.map((k) => [k.label, k.value, k.delta, k.tone])).toEqual([
      ['Spend', '$150.00', 'vs previous period', 'good'],
      ['Prepaid balance', '$80.00', 'available', 'good'],
      ['Impressions', (2000).toLocaleString(), 'delivery', 'good'],
      ['Clicks', '50', 'traffic', 'good'],
      ['CTR', '2.5 %', 'click / impression', 'good'],
      ['Avg eCPM', '$2.00', 'delivery cost', 'neutral'],
      ['Active campaigns', '2', '3 total', 'good'],
    ]);
    expect(model.financial).toEqual([
      { label: 'Available', value: '$80.00', hint: 'prepaid wallet' },
      { label: 'Spent', value: '$150.00', hint: 'lifetime direct spend' },
      { label: 'Today', value: '$5.25', hint: 'campaign spend' },
    ]);
    expect(model.queue[1]).toMatchObject({ severity: 'good', object: '2 active', impact: '3 campaigns tracked' });
    expect(stage(model, 'Clicks').rate).toBe('2.5 %');
    expect(model.mix).toEqual({
      title: 'Campaign mix',
      columns: ['Campaign', 'Spend', 'Bid', 'Status'],
      rows: [
        { id: 'c-1', cells: ['Spring sale', '$120.00', '$1.50', 'active'], tone: 'good' },
        { id: 'c-2', cells: ['Retargeting', '$30.00', '$2.00', 'paused'], tone: 'warning' },
        { id: 'campaign-3', cells: [null, '--', '--', 'active'], tone: 'good' },
      ],
    });
    expect(byLabel(model.confidence, 'Wallet state')).toMatchObject({ value: 'Funded', tone: 'good' });
  });

  it('without campaigns spend is the wallet total (snake_case too)', () => {
    expect(kpi(buildCockpitModel(inputs('advertiser', { advertiserBalances: wallet })), 'Spend').value).toBe('$500.00');
    const snake = [{ available_amount: '3', spent_total: '9.5' }];
    const model = buildCockpitModel(inputs('advertiser', { advertiserBalances: snake }));
    expect(kpi(model, 'Spend').value).toBe('$9.50');
    expect(kpi(model, 'Prepaid balance').value).toBe('$3.00');
    expect(kpi(model, 'Active campaigns')).toMatchObject({ value: '0', delta: '0 total', tone: 'warning' });
  });
});

describe('mix', () => {
  const rows: Row[] = [
    { network: 'alpha', ad_unit: 'home_banner', downstream_merchant: 'Shop One', gross_revenue: 5, fee_received: 4, platform_margin: 1, agent_commission: '0.4', cpm: 2, quantity_request: 10, quantity_fill: 9 },
    { network: 'beta', quantity_request: 10, quantity_fill: 8, fee_received: 1 },
    { quantity_request: 0, quantity_fill: 0 },
  ];

  it.each([
    ['platform', 'Network mix', ['Network', 'Gross', 'Net', 'Fill'], [['alpha', '$5.00', '$4.00', '90.0 %'], ['beta', '--', '$1.00', '80.0 %'], ['--', '--', '--', '--']], ['home_banner', 'beta', '2']],
    // an agent's rows name merchants; a row naming only a network is no merchant
    ['agent', 'Downline mix', ['Merchant', 'Net', 'Commission', 'Fill'], [['Shop One', '$4.00', '$0.40', '90.0 %'], ['--', '$1.00', '--', '80.0 %'], ['--', '--', '--', '--']], ['Shop One', '1', '2']],
    ['merchant', 'Ad unit mix', ['Placement', 'Net revenue', 'eCPM', 'Fill'], [['home_banner', '$4.00', '$2.00', '90.0 %'], ['beta', '$1.00', '--', '80.0 %'], ['--', '--', '--', '--']], ['home_banner', 'beta', '2']],
  ])('%s: %s', (view, title, columns, cells, ids) => {
    const mix = buildCockpitModel(inputs(view, { report: report(rows) })).mix;
    expect(mix.title).toBe(title);
    expect(mix.columns).toEqual(columns);
    expect(mix.rows.map((r) => r.cells)).toEqual(cells);
    expect(mix.rows.map((r) => r.id)).toEqual(ids);
    expect(mix.rows.map((r) => r.tone)).toEqual(['good', 'warning', 'good']);
  });

  it("an agent's commission is its own agent_commission figure, never the platform margin it is not sent", () => {
    // what the service sends an agent: no gross revenue, no platform margin
    const agentRows: Row[] = [
      { network: 'alpha', downstream_merchant: 'Shop One', fee_received: '8.000000', agent_commission: '1.250000', quantity_request: 10, quantity_fill: 9 },
      { network: 'beta', downstream_merchant: 'Shop Two', fee_received: '2.000000', agent_commission: '0.750000', quantity_request: 10, quantity_fill: 9 },
    ];
    const model = buildCockpitModel(inputs('agent', { report: report(agentRows) }));
    expect(kpi(model, 'Agent commission')).toMatchObject({ value: '$2.00', delta: 'commission estimate' });
    expect(model.mix.rows.map((row) => row.cells[2])).toEqual(['$1.25', '$0.75']);
    // a platform margin that somehow reached the agent is not its commission
    const withMargin = agentRows.map((row) => ({ ...row, platform_margin: 99 }));
    expect(kpi(buildCockpitModel(inputs('agent', { report: report(withMargin) })), 'Agent commission').value).toBe('$2.00');
  });

  it('agents count the merchants the rows name, never networks or blank names', () => {
    const agentRows: Row[] = [
      { downstream_merchant: 'm1', network: 'n1' },
      { downstream_merchant: 'm1' },
      { network: 'n1' },
      { network: 'n2', downstream_merchant: '  ' },
      {},
      { downstream_merchant: null },
      { downstream_merchant: 'm2' },
    ];
    expect(activeMerchantCount(agentRows)).toBe(2);
    expect(kpi(buildCockpitModel(inputs('agent', { report: report(agentRows) })), 'Active merchants').value).toBe('2');
  });
});

describe('figures over the whole range', () => {
  // What the service answers an agent with 25 merchants over 30 days: the mix
  // grouped by merchant, the totals by day, the fill by ad unit.
  const pad = (n: number) => String(n).padStart(2, '0');
  const merchants: Row[] = Array.from({ length: 25 }, (_, i) => ({
    downstream_merchant: `Merchant ${pad(i + 1)}`,
    fee_received: '12.000000',
    agent_commission: '1.000000',
    quantity_request: 100,
    quantity_fill: 95,
  }));
  const days: Row[] = Array.from({ length: 30 }, (_, i) => ({
    date: `2026-01-${pad(i + 1)}`,
    fee_received: '10.000000',
    agent_commission: '0.500000',
    quantity_request: 1000,
    quantity_fill: 950,
    quantity_show: 900,
    quantity_click: 9,
  }));
  // 30 units: three below the target fill, one without traffic
  const units: Row[] = Array.from({ length: 30 }, (_, i) => ({
    ad_unit: `unit_${pad(i)}`,
    quantity_request: i === 29 ? 0 : 100,
    quantity_fill: i < 3 ? 80 : i === 29 ? 0 : 95,
  }));

  it('an agent with more than 20 merchants: totals from every day, every merchant counted, low units counted', () => {
    const model = buildCockpitModel(inputs('agent', { report: report(merchants), totals: report(days), units: report(units) }));
    expect(kpi(model, 'Downline net').value).toBe('$300.00');
    expect(kpi(model, 'Agent commission').value).toBe('$15.00');
    expect(kpi(model, 'Active merchants').value).toBe('25');
    expect(kpi(model, 'Downline exceptions')).toMatchObject({ value: '3', tone: 'warning' });
    expect(stage(model, 'Fills').exceptions).toBe(3);
    // the mix lists merchants by name, the top 20 of them
    expect(model.mix.rows).toHaveLength(20);
    expect(model.mix.rows[0]).toMatchObject({ id: 'Merchant 01', cells: ['Merchant 01', '$12.00', '$1.00', '95.0 %'] });
  });

  it('the platform totals come from the whole range, not from the top rows of the mix', () => {
    const top: Row[] = Array.from({ length: 20 }, (_, i) => ({ network: 'alpha', ad_unit: `unit_${pad(i)}`, gross_revenue: 5, fee_received: 4, platform_margin: 1, quantity_request: 100, quantity_fill: 95 }));
    const whole: Row[] = [{ date: '2026-01-02', gross_revenue: 150, fee_received: 120, platform_margin: 30, quantity_request: 3000, quantity_fill: 2850, quantity_show: 2000 }, { date: '2026-01-01', gross_revenue: 50, fee_received: 40, platform_margin: 10, quantity_request: 1000, quantity_fill: 950, quantity_show: 1000 }];
    const model = buildCockpitModel(inputs('platform', { report: report(top), totals: report(whole), units: report(units) }));
    expect(model.kpis.slice(0, 3).map((k) => k.value)).toEqual(['$200.00', '$160.00', '$40.00']);
    expect(kpi(model, 'eCPM').value).toBe('$53.33');
    expect(kpi(model, 'Open exceptions').value).toBe('3');
    expect(model.mix.rows).toHaveLength(20);
  });

  it("a unit's rows from several networks count as one unit, low when their sum misses the target", () => {
    const rows: Row[] = [
      { network: 'alpha', ad_unit: 'u1', quantity_request: 100, quantity_fill: 95 },
      { network: 'beta', ad_unit: 'u1', quantity_request: 100, quantity_fill: 70 },
      { network: 'alpha', ad_unit: 'u2', quantity_request: 100, quantity_fill: 95 },
      { network: 'beta', ad_unit: 'u2', quantity_request: 100, quantity_fill: 90 },
    ];
    expect(lowFillUnitCount(rows)).toBe(1);
    expect(kpi(buildCockpitModel(inputs('merchant', { report: report(rows) })), 'Low ad units').value).toBe('1');
  });

  it('names the currency only when the data does', () => {
    expect(buildCockpitModel(inputs('merchant', { balances: [{ currency: 'CNY' }] })).dataCurrency).toBe('CNY');
    const unnamed = buildCockpitModel(inputs('merchant'));
    expect(unnamed.dataCurrency).toBeUndefined();
    expect(unnamed.command.currency).toBe('USD');
  });
});

describe('revenue trend', () => {
  const days = (...rows: Row[]) => report(rows, { groupByList: ['date'], dateRange: { from: '2026-01-01', to: '2026-01-03' } });

  it('draws one value per day of the range, the view\'s own revenue, with a gap for a day without rows', () => {
    const totals = days(
      { date: '2026-01-02', gross_revenue: 5, fee_received: 4 },
      { date: '2026-01-02', gross_revenue: 1, fee_received: 1 },
      { date: '2026-01-03', gross_revenue: 0, fee_received: 0 },
    );
    expect(buildCockpitModel(inputs('platform', { totals })).trend).toMatchObject({
      metric: 'gross_revenue',
      dates: ['2026-01-01', '2026-01-02', '2026-01-03'],
      values: [null, 6, 0],
    });
    expect(buildCockpitModel(inputs('merchant', { totals })).trend).toMatchObject({ metric: 'fee_received', values: [null, 5, 0] });
    expect(buildCockpitModel(inputs('advertiser', { totals })).trend).toBeNull();
  });

  const marker = (id: string, date: string) => ({ id, date, at: `${date}T08:00:00Z`, text: `rule ${id}`, actor: 'ops' });
  it.each([
    ['no markers', [], []],
    ['one on a plotted day', [marker('m1', '2026-01-02')], ['m1@2026-01-02']],
    ['one outside the plotted days', [marker('m2', '2026-02-10')], []],
    ['one inside and one outside', [marker('m3', '2025-12-31'), marker('m4', '2026-01-03')], ['m4@2026-01-03']],
  ])('%s: the chart marks only the markers on its days', (_, markers, expected) => {
    const model = buildCockpitModel({ ...inputs('platform', { totals: days({ date: '2026-01-02', gross_revenue: 3 }) }), markers });
    expect(model.trend?.markers.map((m) => `${m.id}@${m.date}`)).toEqual(expected);
    const option = trendChartOption(model.trend!);
    expect((option.xAxis as { data: string[] }).data).toEqual(['2026-01-01', '2026-01-02', '2026-01-03']);
    const [line] = option.series as { data: unknown[]; markLine?: { data: { xAxis: string; markerId: string; tip: string }[] } }[];
    expect(line.data).toEqual([null, 3, null]);
    expect(line.markLine?.data.map((m) => `${m.markerId}@${m.xAxis}`) ?? []).toEqual(expected);
    if (expected.length > 0) expect(line.markLine?.data[0].tip).toMatch(/^rule m\d · ops · 2026-01-0\dT08:00:00Z$/);
  });
});

describe('preview', () => {
  it.each(['platform', 'agent', 'merchant', 'advertiser'])('%s shows zeros in USD over the last 30 days', (view) => {
    const model = previewCockpitModel(view);
    const range = defaultDateRange();
    expect(model.command).toMatchObject({ currency: 'USD', basis: 'estimated', dateRange: `${range.from} - ${range.to}` });
    expect(model).toEqual(buildCockpitModel({ ...inputs(view), report: { enterpriseId: 'x', projection: { view, columns: [] }, rows: [], query: { groupByList: ['network'], metrics: [], revenueBasis: 'estimated', dateRange: range } } }));
  });
});

describe('component rules', () => {
  it.each([
    ['Gross revenue', 'dollar', 'cash'],
    ['Platform margin', 'dollar', 'cash'],
    ['Spend', 'dollar', 'cash'],
    ['Net payable', 'dollar', 'cash'],
    ['Available balance', 'wallet', 'cash'],
    ['Pending settlement', 'wallet', 'risk'],
    ['Pending exposure', 'wallet', 'risk'],
    ['Take rate', 'gauge', 'efficiency'],
    ['eCPM', 'gauge', 'efficiency'],
    ['Avg eCPM', 'gauge', 'efficiency'],
    ['CTR', 'gauge', 'efficiency'],
    ['Fill rate', 'gauge', 'delivery'],
    ['Average fill', 'gauge', 'delivery'],
    ['Open exceptions', 'warning', 'risk'],
    ['Low ad units', 'warning', 'risk'],
    ['Impressions', 'activity', 'delivery'],
    ['Clicks', 'activity', 'delivery'],
    ['Active campaigns', 'activity', 'delivery'],
    ['Active merchants', 'activity', 'cash'],
  ])('KPI %s: icon %s, family %s', (label, icon, family) => {
    expect(kpiIcon(label)).toBe(icon);
    expect(kpiFamily(label)).toBe(family);
  });

  it.each([
    ['89.0 %', 'warning', 89],
    ['150.0 %', 'good', 100],
    ['-12.5%', 'good', 0],
    ['$1,200.00', 'good', 1],
    ['CNY 7.25', 'good', 7.25],
    ['funded', 'good', 92],
    ['not connected', 'neutral', 64],
    ['served', 'warning', 42],
    ['active', 'danger', 18],
  ])('rate %s (%s) -> progress %d', (rate, tone, progress) => {
    expect(rateProgress(rate, tone as never)).toBe(progress);
  });

  it.each([
    ['home_banner', 'x', 'HB'],
    ['spring sale-2026 extra', 'x', 'SS'],
    ['alpha', 'x', 'A'],
    ['__--  ', 'x', 'M'],
    [null, 'c-9', 'C9'],
    ['', 'c-9', 'M'],
  ])('initials of %j (id %s) = %s', (cell, id, expected) => {
    expect(mixInitials(cell, id)).toBe(expected);
  });

  it('urgent count covers warning and danger only', () => {
    const item = (severity: 'good' | 'neutral' | 'warning' | 'danger') => ({ severity, label: '', object: '', impact: '', action: '' });
    expect(urgentCount([item('good'), item('neutral'), item('neutral')])).toBe(0);
    expect(urgentCount([item('warning'), item('danger'), item('neutral'), item('good')])).toBe(2);
  });

  it.each([
    [0, '89.0 % at this step, 0 exceptions detected.'],
    [1, '89.0 % at this step, 1 exception detected.'],
    [2, '89.0 % at this step, 2 exceptions detected.'],
  ])('stage sentence with %d exceptions', (exceptions, sentence) => {
    expect(stageSentence({ label: 'Fills', value: '89', rate: '89.0 %', exceptions, tone: 'warning' })).toBe(sentence);
  });
});
