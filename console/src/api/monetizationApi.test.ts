// @vitest-environment node
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createMonetizationApi, MonetizationApiError, type CreateAdUnitBody } from './monetizationApi';

interface Seen {
  method: string;
  url: string;
  headers: http.IncomingHttpHeaders;
  body: string;
}

type Reply = { status: number; body?: string; type?: string };

let server: http.Server;
let base: string;
let seen: Seen[] = [];
let reply: Reply = { status: 200, body: '{}' };

beforeAll(async () => {
  server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      seen.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, body });
      res.statusCode = reply.status;
      if (reply.type) res.setHeader('Content-Type', reply.type);
      res.end(reply.body ?? '');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/api/v1`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => {
  seen = [];
  reply = { status: 200, body: '{}', type: 'application/json' };
});

describe('monetization API client requests', () => {
  type Call = (api: ReturnType<typeof createMonetizationApi>) => Promise<unknown>;
  const cases: Array<[string, Call, string, string, unknown?]> = [
    ['listAccounts with limit 50', (a) => a.listAccounts({ limit: 50 }), 'GET', '/api/v1/monetization/accounts?limit=50'],
    ['listAccounts without options', (a) => a.listAccounts(), 'GET', '/api/v1/monetization/accounts'],
    ['listAccounts with limit 0', (a) => a.listAccounts({ limit: 0 }), 'GET', '/api/v1/monetization/accounts'],
    [
      'listAuditLogs drops offset 0',
      (a) => a.listAuditLogs({ limit: 50, offset: 0 }),
      'GET',
      '/api/v1/audit-logs/unified?limit=50',
    ],
    [
      'listAuditLogs keeps table order and form-encodes',
      (a) => a.listAuditLogs({ endDate: '2026-01-31', actorUserId: 'u 1&x', offset: 20, limit: 10 }),
      'GET',
      '/api/v1/audit-logs/unified?limit=10&offset=20&actorUserId=u+1%26x&endDate=2026-01-31',
    ],
    [
      'rankMediationNetworks without country',
      (a) => a.rankMediationNetworks({ adUnitId: 'u1', from: '2026-01-01', to: '2026-01-07' }),
      'GET',
      '/api/v1/monetization/mediation/ranking?ad_unit_id=u1&from=2026-01-01&to=2026-01-07',
    ],
    [
      'rankMediationNetworks with country',
      (a) => a.rankMediationNetworks({ to: 'b', country: 'US', from: 'a', adUnitId: 'u1' }),
      'GET',
      '/api/v1/monetization/mediation/ranking?ad_unit_id=u1&country=US&from=a&to=b',
    ],
    [
      'listAdGroups maps campaignId',
      (a) => a.listAdGroups({ campaignId: 'c/1', limit: 50 }),
      'GET',
      '/api/v1/monetization/dsp/ad-groups?campaign_id=c%2F1&limit=50',
    ],
    ['listAdGroups bare', (a) => a.listAdGroups(), 'GET', '/api/v1/monetization/dsp/ad-groups'],
    [
      'listColumnTemplates maps names',
      (a) => a.listColumnTemplates({ pageCode: 'report', userId: 'u9' }),
      'GET',
      '/api/v1/monetization/column-templates?page_code=report&user_id=u9',
    ],
    [
      'getPlatformInstallUrl keeps the platform segment',
      (a) => a.getPlatformInstallUrl('shopify', 'my shop.example'),
      'GET',
      '/api/v1/monetization/apps/shopify/install?shop=my+shop.example',
    ],
    ['ids are URL components', (a) => a.revokeOpenApiKey('k/1 2'), 'DELETE', '/api/v1/monetization/open/api-keys/k%2F1%202'],
    [
      'listWebhookDeliveries limit',
      (a) => a.listWebhookDeliveries('w1', 25),
      'GET',
      '/api/v1/monetization/open/webhooks/w1/deliveries?limit=25',
    ],
    ['scanAlerts has no body', (a) => a.scanAlerts(), 'POST', '/api/v1/monetization/alerts/scan', ''],
    [
      'setAlertRuleEnabled body',
      (a) => a.setAlertRuleEnabled('r1', false),
      'POST',
      '/api/v1/monetization/alerts/rules/r1/enabled',
      { enabled: false },
    ],
    [
      'upsertAlertChannelRoute uses PUT',
      (a) => a.upsertAlertChannelRoute({ channel: 'email', target: 'a@b', enabled: true }),
      'PUT',
      '/api/v1/monetization/alerts/channels',
      { channel: 'email', target: 'a@b', enabled: true },
    ],
    [
      'rewarded ad unit gets the extras',
      (a) => a.createAdUnit({ accountId: 'a', network: 'n', name: 'x', adFormat: 'rewarded', typeOs: 'web' }),
      'POST',
      '/api/v1/monetization/ad-units',
      { accountId: 'a', network: 'n', name: 'x', adFormat: 'rewarded', typeOs: 'web', serverVerify: true, rewardCount: 1 },
    ],
    [
      'rewarded ad unit keeps given extras',
      (a) => a.createAdUnit({ adFormat: 'rewarded', serverVerify: false, rewardCount: 3 } as CreateAdUnitBody),
      'POST',
      '/api/v1/monetization/ad-units',
      { adFormat: 'rewarded', serverVerify: false, rewardCount: 3 },
    ],
    [
      'banner ad unit sends no extras',
      (a) => a.createAdUnit({ adFormat: 'banner', serverVerify: true, rewardCount: 2 } as CreateAdUnitBody),
      'POST',
      '/api/v1/monetization/ad-units',
      { adFormat: 'banner' },
    ],
  ];

  it.each(cases)('%s', async (_label, call, method, url, body) => {
    const api = createMonetizationApi({ apiBase: base + '//', getAccessToken: async () => 'tok' });
    await call(api);
    expect(seen).toHaveLength(1);
    expect(seen[0].method).toBe(method);
    expect(seen[0].url).toBe(url);
    expect(seen[0].headers.authorization).toBe('Bearer tok');
    if (body === '') {
      expect(seen[0].body).toBe('');
      expect(seen[0].headers['content-type']).toBeUndefined();
    } else if (body !== undefined) {
      expect(JSON.parse(seen[0].body)).toEqual(body);
      expect(seen[0].headers['content-type']).toBe('application/json');
    }
  });

  it('sends no bearer header without a token and accepts a synchronous getter', async () => {
    await createMonetizationApi({ apiBase: base }).listNetworks();
    await createMonetizationApi({ apiBase: base, getAccessToken: () => null }).listNetworks();
    expect(seen.map((s) => s.headers.authorization)).toEqual([undefined, undefined]);
  });
});

describe('monetization API client responses', () => {
  const api = () => createMonetizationApi({ apiBase: base });

  it.each<[string, Reply, string, unknown]>([
    ['JSON message', { status: 404, body: '{"message":"not found"}' }, 'not found', { message: 'not found' }],
    ['empty body', { status: 500, body: '' }, 'Monetization API request failed with HTTP 500', undefined],
    ['plain text', { status: 502, body: 'Bad Gateway' }, 'Bad Gateway', 'Bad Gateway'],
    ['blank text', { status: 503, body: '   ' }, 'Monetization API request failed with HTTP 503', '   '],
    ['JSON without string message', { status: 400, body: '{"message":7}' }, 'Monetization API request failed with HTTP 400', { message: 7 }],
    ['JSON array', { status: 422, body: '["x"]' }, 'Monetization API request failed with HTTP 422', ['x']],
  ])('error with %s', async (_label, r, message, payload) => {
    reply = r;
    const error = await api().listNetworks().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(MonetizationApiError);
    const e = error as MonetizationApiError;
    expect(e.name).toBe('MonetizationApiError');
    expect(e.message).toBe(message);
    expect(e.status).toBe(r.status);
    expect(e.payload).toEqual(payload);
  });

  it('resolves a 204 to nothing', async () => {
    reply = { status: 204 };
    await expect(api().deleteWebhookSubscription('w1')).resolves.toBeUndefined();
  });

  it('hands back the CSV export as text', async () => {
    reply = { status: 200, body: 'id,actor\n1,alice\n', type: 'text/csv' };
    await expect(api().exportUnifiedAuditCsv({ limit: 10000 })).resolves.toBe('id,actor\n1,alice\n');
    expect(seen[0].url).toBe('/api/v1/audit-logs/unified/export?limit=10000');
  });

  it('passes network failures through unchanged', async () => {
    const failure = new TypeError('network down');
    const broken = createMonetizationApi({ apiBase: base, fetch: () => Promise.reject(failure) });
    await expect(broken.listNetworks()).rejects.toBe(failure);
  });
});

describe('monetization API client answers come out in camelCase', () => {
  const api = () => createMonetizationApi({ apiBase: base });
  const answer = (body: unknown) => (reply = { status: 200, body: JSON.stringify(body), type: 'application/json' });

  it('list records are normalised; a campaign keeps its snake_case total spend first', async () => {
    answer([{ id: 'c1', total_spend: '1.500000', totalSpend: '9', today_spend: '0.5', daily_budget: null }]);
    await expect(api().listCampaigns({ limit: 20 })).resolves.toEqual([
      { id: 'c1', totalSpend: '1.500000', todaySpend: '0.5', dailyBudget: null },
    ]);
    answer([{ enterprise_id: 'e1', availableAmount: '2.000000', available_amount: '1.000000' }]);
    await expect(api().listBalances()).resolves.toEqual([{ enterpriseId: 'e1', availableAmount: '2.000000' }]);
  });

  it('report rows, audit details, credential schemas, setting metadata and dictionary kinds keep their keys', async () => {
    answer({ enterprise_id: 'e1', rows: [{ ad_unit: 'u1', gross_revenue: '1.5' }], query: { group_by_list: ['ad_unit'], date_range: { from: 'a', to: 'b' } } });
    await expect(api().queryReport({ groupByList: ['ad_unit'], metrics: ['gross_revenue'], dateRange: { from: 'a', to: 'b' }, revenueBasis: 'estimated', limit: 5 })).resolves.toEqual({
      enterpriseId: 'e1',
      rows: [{ ad_unit: 'u1', gross_revenue: '1.5' }],
      query: { groupByList: ['ad_unit'], dateRange: { from: 'a', to: 'b' } },
    });
    answer({ data: [{ id: '1', resource_type: 'x', detail: { withdrawal_id: 'w1' } }], total: 1 });
    await expect(api().listAuditLogs()).resolves.toEqual({ data: [{ id: '1', resourceType: 'x', detail: { withdrawal_id: 'w1' } }], total: 1 });
    answer([{ network: 'n', auth_type: 'api_key', credential_schema: [{ field_name: 'api_key' }] }]);
    await expect(api().listNetworks()).resolves.toEqual([{ network: 'n', authType: 'api_key', credentialSchema: [{ field_name: 'api_key' }] }]);
    answer([{ id: 's1', owner_type: 'platform', metadata: { report_endpoint: 'https://r.example' } }]);
    await expect(api().listIntegrationSettings()).resolves.toEqual([{ id: 's1', ownerType: 'platform', metadata: { report_endpoint: 'https://r.example' } }]);
    answer({ ad_format: [{ code: 'banner', label: 'Banner' }], network: [] });
    await expect(api().listDictionaries()).resolves.toEqual({ ad_format: [{ code: 'banner', label: 'Banner' }], network: [] });
  });

  it('a missing mediation rule and an empty write answer read as undefined', async () => {
    answer(null);
    await expect(api().getMediationRule('u1')).resolves.toBeUndefined();
    reply = { status: 204 };
    await expect(api().createCreative({ type: 'image', materialRef: 'm' })).resolves.toBeUndefined();
  });
});
