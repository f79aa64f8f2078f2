/**
 * The monetization API client: every request a page makes to the backend goes
 * through one of the operations below.  Each operation returns the parsed
 * response (JSON, text, or undefined for an empty body) or rejects with a
 * `MonetizationApiError`.
 */

export type Json = Record<string, unknown>;
export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;
export type TokenGetter = () => string | null | undefined | Promise<string | null | undefined>;

export interface MonetizationApiOptions {
  apiBase: string;
  fetch?: FetchLike;
  getAccessToken?: TokenGetter;
}

export class MonetizationApiError extends Error {
  readonly status: number;
  readonly payload: unknown;
  constructor(message: string, status: number, payload: unknown) {
    super(message);
    this.name = 'MonetizationApiError';
    this.status = status;
    this.payload = payload;
  }
}

export interface ListOptions {
  limit?: number;
}

export interface AuditLogFilter {
  limit?: number;
  offset?: number;
  actorUserId?: string;
  resourceType?: string;
  source?: string;
  startDate?: string;
  endDate?: string;
}

export interface AdGroupFilter {
  campaignId?: string;
  limit?: number;
}

export interface DirectAdFilter {
  adGroupId?: string;
  limit?: number;
}

export interface RankingFilter {
  adUnitId: string;
  country?: string;
  from: string;
  to: string;
}

export interface TemplateFilter {
  pageCode?: string;
  userId?: string;
}

type QueryValue = string | number | boolean | null | undefined;

/** `?limit=N` for the plain lists; absent, zero or otherwise falsy limits leave the path bare. */
export function withLimit(path: string, options?: ListOptions | null): string {
  const limit = options?.limit;
  return limit ? `${path}?limit=${encodeURIComponent(String(limit))}` : path;
}

/**
 * Form-encoded query from ordered pairs.  A pair is kept when its value is
 * truthy, or always when it is marked as required (third element true).
 */
export function withQuery(path: string, pairs: Array<[string, QueryValue] | [string, QueryValue, true]>): string {
  const params = new URLSearchParams();
  for (const [key, value, always] of pairs) {
    if (always) params.append(key, value == null ? '' : String(value));
    else if (value) params.append(key, String(value));
  }
  const text = params.toString();
  return text ? `${path}?${text}` : path;
}

function enc(value: string | number): string {
  return encodeURIComponent(String(value));
}

function auditQuery(path: string, filter?: AuditLogFilter | null): string {
  const f = filter ?? {};
  return withQuery(path, [
    ['limit', f.limit],
    ['offset', f.offset],
    ['actorUserId', f.actorUserId],
    ['resourceType', f.resourceType],
    ['source', f.source],
    ['startDate', f.startDate],
    ['endDate', f.endDate],
  ]);
}

function templateQuery(path: string, filter?: TemplateFilter | null): string {
  return withQuery(path, [
    ['page_code', filter?.pageCode],
    ['user_id', filter?.userId],
  ]);
}

/** Picks the message of a failed response: a JSON `message`, else non-blank text, else a fixed text. */
export function chooseErrorMessage(status: number, payload: unknown): string {
  if (payload && typeof payload === 'object' && !Array.isArray(payload)) {
    const message = (payload as Json).message;
    if (typeof message === 'string') return message;
  }
  if (typeof payload === 'string' && payload.trim() !== '') return payload;
  return `Monetization API request failed with HTTP ${status}`;
}

function parseBody(text: string): unknown {
  if (text === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export function createMonetizationApi(options: MonetizationApiOptions) {
  const base = options.apiBase.replace(/\/+$/, '');
  const doFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const getAccessToken = options.getAccessToken;

  async function request<T = unknown>(method: string, path: string, body?: unknown, extraHeaders?: HeadersInit): Promise<T> {
    const token = getAccessToken ? await getAccessToken() : undefined;
    const headers: Record<string, string> = {};
    const hasBody = body !== undefined;
    if (hasBody) headers['Content-Type'] = 'application/json';
    if (token) headers['Authorization'] = `Bearer ${token}`;
    if (extraHeaders) new Headers(extraHeaders).forEach((value, key) => (headers[key] = value));
    const init: RequestInit = { method, headers };
    if (hasBody) init.body = JSON.stringify(body);
    const response = await doFetch(base + path, init);
    const payload = parseBody(await response.text());
    if (!response.ok) {
      throw new MonetizationApiError(chooseErrorMessage(response.status, payload), response.status, payload);
    }
    return payload as T;
  }

  const get = <T = unknown>(path: string) => request<T>('GET', path);
  const post = <T = unknown>(path: string, body?: unknown) => request<T>('POST', path, body);
  const patch = <T = unknown>(path: string, body: unknown) => request<T>('PATCH', path, body);
  const put = <T = unknown>(path: string, body: unknown) => request<T>('PUT', path, body);
  const del = <T = unknown>(path: string) => request<T>('DELETE', path);

  return {
    // Supply
    listNetworks: () => get('/monetization/networks'),
    getNetworkMeta: (network: string) => get(`/monetization/networks/${enc(network)}/meta`),
    listRevenue: (date?: string) => get(withQuery('/monetization/revenue', [['date', date]])),
    listDownline: (date?: string) => get(withQuery('/monetization/downline', [['date', date]])),
    listAccounts: (options?: ListOptions) => get(withLimit('/monetization/accounts', options)),
    linkAccount: (body: Json) => post('/monetization/accounts/link', body),
    listAdUnits: (options?: ListOptions) => get(withLimit('/monetization/ad-units', options)),
    createAdUnit: (body: Json) => {
      const payload: Json = { ...body };
      if (body.adFormat === 'rewarded') {
        payload.serverVerify = body.serverVerify ?? true;
        payload.rewardCount = body.rewardCount ?? 1;
      } else {
        delete payload.serverVerify;
        delete payload.rewardCount;
      }
      return post('/monetization/ad-units', payload);
    },
    listMediaApps: (options?: ListOptions) => get(withLimit('/monetization/media-apps', options)),
    createMediaApp: (body: Json) => post('/monetization/media-apps', body),
    updateMediaApp: (id: string, body: Json) => patch(`/monetization/media-apps/${enc(id)}`, body),
    // The platform segment is one of two fixed names and goes in as is.
    getPlatformInstallUrl: (platform: 'shopify' | 'shoplazza', shop: string) =>
      get<{ url?: string }>(withQuery(`/monetization/apps/${platform}/install`, [['shop', shop]])),
    listAdSpaces: (options?: ListOptions) => get(withLimit('/monetization/ad-spaces', options)),
    createAdSpace: (body: Json) => post('/monetization/ad-spaces', body),
    listDictionaries: () => get('/monetization/dictionaries'),
    getReportFunnel: () => get('/monetization/reports/funnel'),
    getSdkVersions: () => get('/monetization/reports/sdk-versions'),
    getReportDrilldown: () => get('/monetization/reports/drilldown'),
    // Finance
    listMonthlySettlementBoard: () => get('/monetization/settlements/monthly-board'),
    listBalances: (options?: ListOptions) => get(withLimit('/monetization/withdrawals/balances', options)),
    listWithdrawals: (options?: ListOptions) => get(withLimit('/monetization/withdrawals', options)),
    requestWithdrawal: (body: Json) => post('/monetization/withdrawals', body),
    createWithdrawalApproval: (id: string, body: Json) => post(`/monetization/withdrawals/${enc(id)}/approval`, body),
    decideWithdrawal: (id: string, body: Json) => post(`/monetization/withdrawals/${enc(id)}/decision`, body),
    payWithdrawal: (id: string, body: Json) => post(`/monetization/withdrawals/${enc(id)}/pay`, body),
    // Yield
    listIntegrationSettings: () => get('/monetization/integration-settings'),
    createIntegrationSetting: (body: Json) => post('/monetization/integration-settings', body),
    createIntegrationCredential: (body: Json) => post('/monetization/integration-settings/credentials', body),
    listPlacementProposals: (options?: ListOptions) =>
      get(withLimit('/monetization/ai-skill/placement-proposals', options)),
    runPlacementOptimization: (body: Json) => post('/monetization/ai-skill/placement-proposals/run', body),
    // Audit
    listAuditLogs: (filter?: AuditLogFilter) => get(auditQuery('/audit-logs/unified', filter)),
    exportUnifiedAuditCsv: (filter?: AuditLogFilter) => get<string>(auditQuery('/audit-logs/unified/export', filter)),
    // Advertiser
    listCampaigns: (options?: ListOptions) => get(withLimit('/monetization/dsp/campaigns', options)),
    createCampaign: (body: Json) => post('/monetization/dsp/campaigns', body),
    listAdGroups: (filter?: AdGroupFilter) =>
      get(withQuery('/monetization/dsp/ad-groups', [['campaign_id', filter?.campaignId], ['limit', filter?.limit]])),
    createAdGroup: (body: Json) => post('/monetization/dsp/ad-groups', body),
    listCreatives: (options?: ListOptions) => get(withLimit('/monetization/dsp/creatives', options)),
    createCreative: (body: Json) => post<{ id?: string } | undefined>('/monetization/dsp/creatives', body),
    listDirectAds: (filter?: DirectAdFilter) =>
      get(withQuery('/monetization/dsp/ads', [['ad_group_id', filter?.adGroupId], ['limit', filter?.limit]])),
    createAd: (body: Json) => post('/monetization/dsp/ads', body),
    submitCreativeReview: (id: string) => post(`/monetization/dsp/creatives/${enc(id)}/review`),
    listAdvertiserBalances: (options?: ListOptions) => get(withLimit('/monetization/dsp/balances', options)),
    rechargeAdvertiser: (body: Json) => post('/monetization/dsp/recharges', body),
    deductDirectSpend: (body: Json) => post('/monetization/dsp/spend/deduct', body),
    selectDirectFill: (body: Json) => post('/monetization/dsp/direct-fill', body),
    // Open API
    listOpenApiKeys: () => get('/monetization/open/api-keys'),
    createOpenApiKey: (body: Json) => post('/monetization/open/api-keys', body),
    revokeOpenApiKey: (id: string) => del(`/monetization/open/api-keys/${enc(id)}`),
    listWebhookSubscriptions: () => get('/monetization/open/webhooks'),
    createWebhookSubscription: (body: Json) => post('/monetization/open/webhooks', body),
    updateWebhookSubscription: (id: string, body: Json) => patch(`/monetization/open/webhooks/${enc(id)}`, body),
    deleteWebhookSubscription: (id: string) => del(`/monetization/open/webhooks/${enc(id)}`),
    listWebhookDeliveries: (id: string, limit?: number) =>
      get(withQuery(`/monetization/open/webhooks/${enc(id)}/deliveries`, [['limit', limit]])),
    // Mediation
    getMediationRule: (adUnitId: string) => get(withQuery('/monetization/mediation/rules', [['ad_unit_id', adUnitId]])),
    saveMediationRule: (body: Json) => post('/monetization/mediation/rules', body),
    rankMediationNetworks: (filter: RankingFilter) =>
      get(
        withQuery('/monetization/mediation/ranking', [
          ['ad_unit_id', filter.adUnitId, true],
          ['country', filter.country],
          ['from', filter.from, true],
          ['to', filter.to, true],
        ]),
      ),
    // Alerts
    listAlertRules: () => get('/monetization/alerts/rules'),
    listAlertChannelRoutes: () => get('/monetization/alerts/channels'),
    upsertAlertChannelRoute: (body: Json) => put('/monetization/alerts/channels', body),
    createAlertRule: (body: Json) => post('/monetization/alerts/rules', body),
    updateAlertRule: (id: string, body: Json) => patch(`/monetization/alerts/rules/${enc(id)}`, body),
    setAlertRuleEnabled: (id: string, enabled: boolean) =>
      post(`/monetization/alerts/rules/${enc(id)}/enabled`, { enabled }),
    scanAlerts: () => post('/monetization/alerts/scan'),
    // Reports and templates
    queryReport: (body: Json) => post('/monetization/reports/query', body),
    listColumnTemplates: (filter?: TemplateFilter) => get(templateQuery('/monetization/column-templates', filter)),
    createColumnTemplate: (body: Json) => post('/monetization/column-templates', body),
    updateColumnTemplate: (id: string, body: Json) => patch(`/monetization/column-templates/${enc(id)}`, body),
    deleteColumnTemplate: (id: string) => del(`/monetization/column-templates/${enc(id)}`),
    listReportTemplates: (filter?: TemplateFilter) => get(templateQuery('/monetization/report-templates', filter)),
    getReportTemplate: (id: string) => get(`/monetization/report-templates/${enc(id)}`),
    createReportTemplate: (body: Json) => post('/monetization/report-templates', body),
    updateReportTemplate: (id: string, body: Json) => patch(`/monetization/report-templates/${enc(id)}`, body),
    deleteReportTemplate: (id: string) => del(`/monetization/report-templates/${enc(id)}`),
  };
}

export type MonetizationApi = ReturnType<typeof createMonetizationApi>;
