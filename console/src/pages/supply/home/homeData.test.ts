import { describe, expect, it } from 'vitest';
import { MonetizationApiError } from '../../../api/monetizationApi';
import { defaultDateRange } from '../../../frame/format';
import { loadAttentionInputs, loadHomeData, type HomeApi } from './homeData';

/** A fake client that records every call and answers from a table; calls stay pending until released. */
function fakeApi(answers: Partial<Record<keyof HomeApi, unknown>> = {}) {
  const calls: [string, unknown][] = [];
  let release: () => void = () => {};
  const gate = new Promise<void>((resolve) => (release = resolve));
  const op =
    (name: keyof HomeApi) =>
    async (...args: unknown[]): Promise<unknown> => {
      calls.push([name, args.length > 1 ? args : args[0]]);
      await gate;
      const answer = answers[name];
      if (answer instanceof Error) throw answer;
      return answer ?? [];
    };
  const api = {
    queryReport: op('queryReport'),
    listBalances: op('listBalances'),
    listWithdrawals: op('listWithdrawals'),
    listAdvertiserBalances: op('listAdvertiserBalances'),
    listCampaigns: op('listCampaigns'),
    listChangeMarkers: op('listChangeMarkers'),
  } as unknown as HomeApi;
  return { api, calls, release };
}

describe('loadHomeData', () => {
  it('platform asks for the full metrics and the payee lists, all before any answer', async () => {
    const { api, calls, release } = fakeApi({ listBalances: [{ currency: 'CNY' }] });
    const loading = loadHomeData(api, 'platform');
    await Promise.resolve();
    expect(calls.map(([name]) => name)).toEqual(['queryReport', 'queryReport', 'queryReport', 'listBalances', 'listWithdrawals', 'listChangeMarkers']);
    release();
    const data = await loading;
    const metrics = ['gross_revenue', 'fee_received', 'platform_margin', 'cpm', 'quantity_request', 'quantity_fill', 'quantity_show', 'quantity_click'];
    const common = { dateRange: defaultDateRange(), revenueBasis: 'estimated' };
    // the mix shows the top 20; the totals and the per-unit fill cover the whole range
    expect(calls.slice(0, 3).map(([, body]) => body)).toEqual([
      { groupByList: ['network', 'ad_unit'], metrics, ...common, limit: 20 },
      { groupByList: ['date'], metrics, ...common, limit: 5000 },
      { groupByList: ['ad_unit'], metrics: ['quantity_request', 'quantity_fill'], ...common, limit: 5000 },
    ]);
    expect(calls.slice(3)).toEqual([
      ['listBalances', { limit: 10 }],
      ['listWithdrawals', { limit: 20 }],
      ['listChangeMarkers', [common.dateRange.from, common.dateRange.to]],
    ]);
    expect(data).toMatchObject({ view: 'platform', balances: [{ currency: 'CNY' }], advertiserBalances: [], campaigns: [] });
  });

  it.each([
    ['merchant', []],
    ['agent', ['agent_commission']],
  ])('%s leaves gross revenue and margin out of the query', async (view, extra) => {
    const { api, calls, release } = fakeApi();
    release();
    await loadHomeData(api, view);
    expect((calls[0][1] as { metrics: string[] }).metrics).toEqual([
      'fee_received', 'cpm', 'quantity_request', 'quantity_fill', 'quantity_show', 'quantity_click', ...extra,
    ]);
    expect(calls.map(([name]) => name)).toEqual(['queryReport', 'queryReport', 'queryReport', 'listBalances', 'listWithdrawals', 'listChangeMarkers']);
  });

  it("an agent's mix is one row per merchant, all of them, so that every merchant is counted", async () => {
    const { api, calls, release } = fakeApi();
    release();
    await loadHomeData(api, 'agent');
    expect(calls[0][1]).toMatchObject({ groupByList: ['downstream_merchant'], limit: 5000 });
  });

  it('advertiser asks for the wallet and campaigns instead of the payee lists', async () => {
    const { api, calls, release } = fakeApi({ listCampaigns: [{ id: 'c-1' }] });
    release();
    const data = await loadHomeData(api, 'advertiser');
    expect(calls.map(([name]) => name)).toEqual(['queryReport', 'queryReport', 'listAdvertiserBalances', 'listCampaigns']);
    expect(calls[1][1]).toMatchObject({ groupByList: ['date'], limit: 5000 });
    expect(calls.slice(2)).toEqual([
      ['listAdvertiserBalances', { limit: 10 }],
      ['listCampaigns', { limit: 20 }],
    ]);
    expect(data).toMatchObject({ balances: [], withdrawals: [], campaigns: [{ id: 'c-1' }] });
  });

  it.each([
    ['merchant', ['queryReport', 'listWithdrawals']],
    ['advertiser', ['queryReport', 'listAdvertiserBalances', 'listCampaigns']],
  ])("the banner's count for %s loads only what the decision queue reads", async (view, names) => {
    const { api, calls, release } = fakeApi();
    release();
    await loadAttentionInputs(api, view);
    expect(calls.map(([name]) => name)).toEqual(names);
    expect(calls[0][1]).toMatchObject({ groupByList: ['date'], limit: 5000 });
  });

  it('asks for the markers of the chosen range and hands them over', async () => {
    const markers = [{ id: '7', date: '2026-03-02' }];
    const { api, calls, release } = fakeApi({ listChangeMarkers: markers });
    release();
    const range = { from: '2026-03-01', to: '2026-03-07' };
    const data = await loadHomeData(api, 'merchant', range);
    expect(calls.filter(([name]) => name === 'queryReport').map(([, body]) => (body as { dateRange: unknown }).dateRange)).toEqual([range, range, range]);
    expect(calls.find(([name]) => name === 'listChangeMarkers')).toEqual(['listChangeMarkers', ['2026-03-01', '2026-03-07']]);
    expect(data.markers).toEqual(markers);
  });

  it.each([
    ['a failed request', new MonetizationApiError('markers are unavailable', 503, null)],
    ['an answer that is no list', { markers: 'nope' }],
  ])('markers only annotate: %s leaves the cockpit whole, without markers', async (_, answer) => {
    const totals = { rows: [{ date: '2026-03-01' }] };
    const { api, release } = fakeApi({ listChangeMarkers: answer, queryReport: totals, listWithdrawals: [{ status: 'approved' }] });
    release();
    const data = await loadHomeData(api, 'platform');
    expect(data).toMatchObject({ totals, withdrawals: [{ status: 'approved' }], markers: [] });
  });

  it('a failing request fails the whole load with its own error', async () => {
    const failure = new MonetizationApiError('withdrawals are unavailable', 503, null);
    const { api, release } = fakeApi({ listWithdrawals: failure });
    release();
    await expect(loadHomeData(api, 'merchant')).rejects.toBe(failure);
  });
});
