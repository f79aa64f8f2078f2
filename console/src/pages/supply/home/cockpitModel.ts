/**
 * The home cockpit as data. `buildCockpitModel` folds a revenue report and
 * the finance or advertiser lists of one view into everything the cockpit
 * shows; the components only render the result. The same builder, fed with
 * empty inputs, gives the loading preview.
 *
 * Texts here are English source texts; the interface translation shows the
 * ones its glossary lists in Chinese.
 */
import {
  columnLabel,
  defaultDateRange,
  formatCount,
  formatMoney,
  formatPercent,
  toNumber,
  toneHealthScore,
  type ReportResult,
  type Tone,
} from '../../../frame/format';
import type { AdvertiserBalance, Campaign, ChangeMarker, PayeeBalance, ReportResponse, ReportRow, Withdrawal } from '../../../api/monetizationApi';
import { markersOnDates, withMarkerLine } from '../../../frame/kit/chartMarkers';
import { firstNonBlank, isPresent } from '../../shared/records';
import { rangeDates } from '../reports/reportModel';

/** What the home page loads, as the API client hands it over (camelCase records, fields possibly missing). */
export interface CockpitInputs {
  /** "platform", "agent", "merchant" or "advertiser"; any other text is read as a merchant. */
  view: string;
  /** The rows the mix table lists (an agent's: one per downstream merchant). */
  report: ReportResponse | null | undefined;
  /** The whole range for the totals; without it the mix report's rows are taken as the whole data. */
  totals?: ReportResponse | null;
  /** One row per ad unit for the low-fill count; without it the mix report's rows are grouped by unit. */
  units?: ReportResponse | null;
  balances: readonly PayeeBalance[];
  withdrawals: readonly Withdrawal[];
  advertiserBalances: readonly AdvertiserBalance[];
  campaigns: readonly Campaign[];
  /** Audit events that can move revenue within the range; drawn on the revenue trend. */
  markers?: readonly ChangeMarker[];
}

export interface CockpitCommand {
  roleLabel: string;
  basis: string;
  currency: string;
  dateRange: string;
  freshness: string;
  scope: string;
}

export interface CockpitKpi {
  label: string;
  value: string;
  delta: string;
  tone: Tone;
}

export interface FlowStage {
  label: string;
  value: string;
  rate: string;
  exceptions: number;
  tone: Tone;
}

export interface QueueItem {
  severity: Tone;
  label: string;
  object: string;
  impact: string;
  action: string;
}

export interface FinancialEntry {
  label: string;
  value: string;
  hint: string;
}

export interface MixRow {
  id: string;
  /** Aligned with the mix columns; null marks a missing value. */
  cells: (string | null)[];
  tone: Tone;
}

export interface Opportunity {
  label: string;
  detail: string;
  action: string;
}

export interface ConfidenceItem {
  label: string;
  value: string;
  tone: Tone;
}

export interface CockpitModel {
  command: CockpitCommand;
  /** The currency the loaded data names; undefined when the figures fall back to a default. */
  dataCurrency: string | undefined;
  kpis: CockpitKpi[];
  flow: { title: string; stages: FlowStage[] };
  queue: QueueItem[];
  financial: FinancialEntry[];
  mix: { title: string; columns: string[]; rows: MixRow[] };
  opportunities: Opportunity[];
  confidence: ConfidenceItem[];
  /** The revenue per day of the range; null where the view has none (the advertiser's). */
  trend: CockpitTrend | null;
}

/** One revenue figure per day, with the change markers that fall on those days. */
export interface CockpitTrend {
  /** The report metric drawn: gross revenue for the platform, the payee's net otherwise. */
  metric: string;
  dates: string[];
  /** Aligned with `dates`; null for a day without rows (a gap, not a zero). */
  values: (number | null)[];
  /** The markers on one of `dates`. */
  markers: ChangeMarker[];
}

/** Sums over all report rows plus the counts taken from the lists. */
export interface CockpitTotals {
  requests: number;
  fills: number;
  impressions: number;
  clicks: number;
  gross: number;
  net: number;
  margin: number;
  /** The agent's own commission over its subtree (the report's `agent_commission`). */
  commission: number;
  /** Net revenue per thousand impressions; 0 without impressions. */
  ecpm: number;
  currency: string;
  /** The currency the data itself names; undefined when the figures carry none and `currency` is a default. */
  sourceCurrency: string | undefined;
  approvedWithdrawals: number;
  /** Ad units whose fill is below the target fill. */
  lowFillUnits: number;
  activeCampaigns: number;
  fillHealthy: boolean;
  impressionsHealthy: boolean;
}

const tone = (healthy: boolean, otherwise: Tone): Tone => (healthy ? 'good' : otherwise);

// The thresholds compare whole numbers scaled up instead of multiplying by
// 0.9 or 0.75, so binary fractions never decide a borderline case.
/** Fills are healthy at 90 % of requests or more (true when both are 0). */
export function fillIsHealthy(fills: number, requests: number): boolean {
  return fills * 10 >= requests * 9;
}

/** Impressions are healthy at 75 % of fills or more. */
export function impressionsAreHealthy(impressions: number, fills: number): boolean {
  return impressions * 4 >= fills * 3;
}

function reportRows(report: ReportResponse | null | undefined): ReportRow[] {
  const rows = report?.rows;
  return Array.isArray(rows) ? rows.filter((row): row is ReportRow => row !== null && typeof row === 'object') : [];
}

function sum<T>(rows: readonly T[], read: (row: T) => unknown): number {
  return rows.reduce((total, row) => total + toNumber(read(row)), 0);
}

function cockpitCurrency(view: string, balances: readonly PayeeBalance[], advertiserBalances: readonly AdvertiserBalance[]): string | undefined {
  const advertiser = firstNonBlank(advertiserBalances[0]?.currency);
  if (view === 'advertiser') return advertiser;
  return firstNonBlank(balances[0]?.currency) ?? advertiser;
}

/** Ad units whose summed fills fall below the target fill; rows of one unit (one per network, say) count together. */
export function lowFillUnitCount(rows: readonly ReportRow[]): number {
  const units = new Map<string, { requests: number; fills: number }>();
  for (const row of rows) {
    const key = rowText(row, 'ad_unit') ?? rowText(row, 'ad_unit_id') ?? '';
    const unit = units.get(key) ?? { requests: 0, fills: 0 };
    unit.requests += toNumber(row.quantity_request);
    unit.fills += toNumber(row.quantity_fill);
    units.set(key, unit);
  }
  return [...units.values()].filter((unit) => !fillIsHealthy(unit.fills, unit.requests)).length;
}

export function cockpitTotals(inputs: CockpitInputs): CockpitTotals {
  const rows = reportRows(inputs.totals ?? inputs.report);
  const sourceCurrency = cockpitCurrency(inputs.view, inputs.balances, inputs.advertiserBalances);
  const requests = sum(rows, (row) => row.quantity_request);
  const fills = sum(rows, (row) => row.quantity_fill);
  const impressions = sum(rows, (row) => row.quantity_show);
  const net = sum(rows, (row) => row.fee_received);
  return {
    requests,
    fills,
    impressions,
    clicks: sum(rows, (row) => row.quantity_click),
    gross: sum(rows, (row) => row.gross_revenue),
    net,
    margin: sum(rows, (row) => row.platform_margin),
    commission: sum(rows, (row) => row.agent_commission),
    ecpm: impressions > 0 ? (net / impressions) * 1000 : 0,
    currency: sourceCurrency ?? 'USD',
    sourceCurrency,
    approvedWithdrawals: inputs.withdrawals.filter((w) => w.status === 'approved').length,
    lowFillUnits: lowFillUnitCount(reportRows(inputs.units ?? inputs.report)),
    activeCampaigns: inputs.campaigns.filter((c) => c.status === 'active').length,
    fillHealthy: fillIsHealthy(fills, requests),
    impressionsHealthy: impressionsAreHealthy(impressions, fills),
  };
}

const ROLE_LABELS: Readonly<Record<string, string>> = {
  platform: 'Platform cockpit',
  agent: 'Agent cockpit',
  advertiser: 'Advertiser cockpit',
};

const SCOPES: Readonly<Record<string, string>> = {
  agent: 'Subtree',
  advertiser: 'Own campaigns',
  merchant: 'Own inventory',
};

function own<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

function buildCommand(inputs: CockpitInputs, currency: string): CockpitCommand {
  const query = inputs.report?.query;
  return {
    roleLabel: own(ROLE_LABELS, inputs.view) ?? 'Merchant cockpit',
    basis: firstNonBlank(query?.revenueBasis) ?? 'estimated',
    currency,
    dateRange: query ? `${query.dateRange?.from ?? ''} - ${query.dateRange?.to ?? ''}` : 'Current period',
    freshness: 'Synced just now',
    scope: own(SCOPES, inputs.view) ?? 'All monetization',
  };
}

export function buildCockpitModel(inputs: CockpitInputs): CockpitModel {
  const totals = cockpitTotals(inputs);
  const command = buildCommand(inputs, totals.currency);
  if (inputs.view === 'advertiser') return { ...advertiserModel(inputs, totals, command), trend: null };
  return { ...supplyModel(inputs, totals, command), trend: cockpitTrend(inputs) };
}

/**
 * The revenue trend over every day of the totals report's range (and any day
 * its rows name besides). Only the totals report's rows count: it is the one
 * grouped by day, and the mix report's rows carry no date.
 */
export function cockpitTrend(inputs: CockpitInputs): CockpitTrend {
  const metric = inputs.view === 'platform' ? 'gross_revenue' : 'fee_received';
  const perDate = new Map<string, number>();
  for (const row of reportRows(inputs.totals)) {
    const date = rowText(row, 'date');
    if (date !== undefined) perDate.set(date, (perDate.get(date) ?? 0) + toNumber(row[metric]));
  }
  // The mix report names the same range: the loading preview, which has no totals, draws the empty days.
  const range = (inputs.totals ?? inputs.report)?.query?.dateRange;
  const dates = [...new Set([...rangeDates(range), ...perDate.keys()])].sort();
  return {
    metric,
    dates,
    values: dates.map((date) => perDate.get(date) ?? null),
    markers: markersOnDates(inputs.markers ?? [], dates),
  };
}

/** The chart option of the revenue trend: one line, the change markers as dashed lines at their days. */
export function trendChartOption(trend: CockpitTrend): Record<string, unknown> {
  const series = [
    {
      name: columnLabel(trend.metric),
      type: 'line',
      showSymbol: trend.dates.length <= 45,
      data: trend.values,
    },
  ];
  return {
    tooltip: { trigger: 'axis' },
    grid: { top: 16, left: 56, right: 24, bottom: 34 },
    xAxis: { type: 'category', data: trend.dates },
    yAxis: { type: 'value' },
    series: withMarkerLine(series, trend.markers, trend.dates),
  };
}

function advertiserModel(inputs: CockpitInputs, t: CockpitTotals, command: CockpitCommand): Omit<CockpitModel, 'trend'> {
  const money = (value: unknown) => formatMoney(value, t.currency);
  const wallet: AdvertiserBalance = inputs.advertiserBalances[0] ?? {};
  const campaigns = inputs.campaigns;
  const available = toNumber(wallet.availableAmount);
  // Campaign totals are the finer source; the wallet's total covers an advertiser without campaigns.
  const spend = campaigns.length > 0 ? sum(campaigns, (c) => c.totalSpend) : toNumber(wallet.spentTotal);
  const today = sum(campaigns, (c) => c.todaySpend);
  const funded = available > 0;
  const { impressions: I, clicks: C, activeCampaigns: AC } = t;

  return {
    command,
    dataCurrency: t.sourceCurrency,
    kpis: [
      { label: 'Spend', value: money(spend), delta: 'vs previous period', tone: tone(spend > 0, 'warning') },
      { label: 'Prepaid balance', value: money(available), delta: 'available', tone: tone(funded, 'danger') },
      { label: 'Impressions', value: formatCount(I), delta: 'delivery', tone: tone(I > 0, 'warning') },
      { label: 'Clicks', value: formatCount(C), delta: 'traffic', tone: tone(C > 0, 'neutral') },
      { label: 'CTR', value: formatPercent(C, I), delta: 'click / impression', tone: tone(C > 0, 'warning') },
      { label: 'Avg eCPM', value: money(t.ecpm), delta: 'delivery cost', tone: 'neutral' },
      { label: 'Active campaigns', value: String(AC), delta: `${campaigns.length} total`, tone: tone(AC > 0, 'warning') },
    ],
    flow: {
      title: 'Delivery flow',
      stages: [
        { label: 'Budget', value: money(available), rate: 'funded', exceptions: funded ? 0 : 1, tone: tone(funded, 'danger') },
        { label: 'Spend', value: money(spend), rate: 'active', exceptions: 0, tone: tone(spend > 0, 'warning') },
        { label: 'Impressions', value: formatCount(I), rate: 'served', exceptions: I > 0 ? 0 : 1, tone: tone(I > 0, 'warning') },
        { label: 'Clicks', value: formatCount(C), rate: formatPercent(C, I), exceptions: 0, tone: 'neutral' },
        { label: 'Conversion', value: '--', rate: 'not connected', exceptions: 0, tone: 'neutral' },
      ],
    },
    queue: [
      {
        severity: tone(funded, 'danger'),
        label: 'Prepaid balance',
        object: 'Wallet',
        impact: `${money(available)} available`,
        action: 'Recharge',
      },
      {
        severity: tone(AC > 0, 'warning'),
        label: 'Campaign delivery',
        object: `${AC} active`,
        impact: `${campaigns.length} campaigns tracked`,
        action: 'View campaign',
      },
    ],
    financial: [
      { label: 'Available', value: money(available), hint: 'prepaid wallet' },
      { label: 'Spent', value: money(spend), hint: 'lifetime direct spend' },
      { label: 'Today', value: money(today), hint: 'campaign spend' },
    ],
    mix: {
      title: 'Campaign mix',
      columns: ['Campaign', 'Spend', 'Bid', 'Status'],
      rows: campaigns.map((c, index) => ({
        id: firstNonBlank(c.id) ?? `campaign-${index + 1}`,
        cells: [
          textOrNull(c.name),
          money(c.totalSpend),
          money(c.bid),
          textOrNull(c.status),
        ],
        tone: tone(c.status === 'active', 'warning'),
      })),
    },
    opportunities: [
      { label: 'Review under-delivery', detail: 'Check campaigns with spend below daily budget.', action: 'View campaign' },
      { label: 'Protect delivery', detail: 'Recharge before prepaid balance blocks spend.', action: 'Recharge' },
    ],
    confidence: [
      { label: 'Campaign sync', value: 'Current', tone: 'good' },
      { label: 'Conversion data', value: 'Not connected', tone: 'neutral' },
      funded
        ? { label: 'Wallet state', value: 'Funded', tone: 'good' }
        : { label: 'Wallet state', value: 'Needs funds', tone: 'danger' },
    ],
  };
}

function textOrNull(value: unknown): string | null {
  return isPresent(value) ? String(value) : null;
}

/** A row value for display, or undefined when the row has none. */
function rowText(row: ReportRow, key: string): string | undefined {
  return isPresent(row[key]) ? String(row[key]) : undefined;
}

/** Distinct downstream merchants named by the rows; a row naming none (a network, say) is no merchant. */
export function activeMerchantCount(rows: readonly ReportRow[]): number {
  const seen = new Set<string>();
  for (const row of rows) {
    const merchant = rowText(row, 'downstream_merchant')?.trim();
    if (merchant) seen.add(merchant);
  }
  return seen.size;
}

function supplyModel(inputs: CockpitInputs, t: CockpitTotals, command: CockpitCommand): Omit<CockpitModel, 'trend'> {
  const view = inputs.view;
  const money = (value: unknown) => formatMoney(value, t.currency);
  const rows = reportRows(inputs.report);
  const balance: PayeeBalance = inputs.balances[0] ?? {};
  const BA = toNumber(balance.availableAmount);
  const BP = toNumber(balance.pendingAmount);
  const BW = toNumber(balance.withdrawnTotal);
  const { requests: R, fills: F, impressions: I, clicks: C, approvedWithdrawals: AW, lowFillUnits: LU } = t;
  const exceptions = AW + LU;
  const lowTone: Tone = LU > 0 ? 'warning' : 'good';
  const fillText = formatPercent(F, R);
  const fillTone = tone(t.fillHealthy, 'warning');

  const kpis: CockpitKpi[] =
    view === 'platform'
      ? [
          { label: 'Gross revenue', value: money(t.gross), delta: 'all supply', tone: 'good' },
          { label: 'Net payable', value: money(t.net), delta: 'payee share', tone: 'good' },
          { label: 'Platform margin', value: money(t.margin), delta: 'retained', tone: 'good' },
          { label: 'Take rate', value: formatPercent(t.margin, t.gross), delta: 'margin / gross', tone: 'neutral' },
          { label: 'eCPM', value: money(t.ecpm), delta: 'net / impressions', tone: 'neutral' },
          { label: 'Fill rate', value: fillText, delta: 'fills / requests', tone: fillTone },
          { label: 'Open exceptions', value: formatCount(exceptions), delta: 'needs review', tone: exceptions > 0 ? 'warning' : 'good' },
        ]
      : view === 'agent'
        ? [
            { label: 'Downline net', value: money(t.net), delta: 'subtree revenue', tone: 'good' },
            { label: 'Agent commission', value: money(t.commission), delta: 'commission estimate', tone: 'neutral' },
            { label: 'Active merchants', value: String(activeMerchantCount(rows)), delta: 'subtree', tone: 'good' },
            { label: 'Average fill', value: fillText, delta: 'subtree fill', tone: 'neutral' },
            { label: 'eCPM', value: money(t.ecpm), delta: 'subtree', tone: 'neutral' },
            { label: 'Pending exposure', value: money(BP), delta: 'settlement', tone: 'warning' },
            { label: 'Downline exceptions', value: formatCount(LU), delta: 'needs review', tone: lowTone },
          ]
        : [
            { label: 'Net revenue', value: money(t.net), delta: 'earned', tone: 'good' },
            { label: 'Available balance', value: money(BA), delta: 'withdrawable', tone: tone(BA > 0, 'neutral') },
            { label: 'Pending settlement', value: money(BP), delta: 'not yet available', tone: 'warning' },
            { label: 'eCPM', value: money(t.ecpm), delta: 'net / impressions', tone: 'neutral' },
            { label: 'Fill rate', value: fillText, delta: 'fills / requests', tone: fillTone },
            { label: 'Impressions', value: formatCount(I), delta: 'served', tone: 'neutral' },
            { label: 'Low ad units', value: formatCount(LU), delta: 'needs review', tone: lowTone },
          ];

  const queue: QueueItem[] = [];
  if (view === 'platform') {
    queue.push({
      severity: AW > 0 ? 'warning' : 'good',
      label: 'Payout approvals',
      object: `${AW} approved`,
      impact: 'cash movement waiting',
      action: 'Approve payout',
    });
  }
  queue.push(
    { severity: fillTone, label: 'Fill health', object: 'Supply funnel', impact: `${fillText} fill rate`, action: 'Review' },
    {
      severity: 'neutral',
      label: view === 'agent' ? 'Downline review' : 'Revenue sync',
      object: command.scope,
      impact: command.freshness,
      action: 'Open report',
    },
  );

  return {
    command,
    dataCurrency: t.sourceCurrency,
    kpis,
    flow: {
      title: 'Revenue flow',
      stages: [
        { label: 'Requests', value: formatCount(R), rate: '100%', exceptions: 0, tone: 'neutral' },
        { label: 'Fills', value: formatCount(F), rate: fillText, exceptions: LU, tone: fillTone },
        {
          label: 'Impressions',
          value: formatCount(I),
          rate: formatPercent(I, F),
          exceptions: t.impressionsHealthy ? 0 : 1,
          tone: tone(t.impressionsHealthy, 'warning'),
        },
        { label: 'Clicks', value: formatCount(C), rate: formatPercent(C, I), exceptions: 0, tone: 'neutral' },
        { label: 'Revenue', value: money(view === 'platform' ? t.gross : t.net), rate: money(t.ecpm), exceptions: 0, tone: 'good' },
      ],
    },
    queue,
    financial:
      view === 'platform'
        ? [
            { label: 'Net payable', value: money(t.net), hint: 'payee share' },
            { label: 'Pending', value: money(BP), hint: 'settlement' },
            { label: 'Margin retained', value: money(t.margin), hint: 'platform' },
          ]
        : [
            { label: 'Available', value: money(BA), hint: 'withdrawable' },
            { label: 'Pending', value: money(BP), hint: 'settlement' },
            { label: 'Withdrawn', value: money(BW), hint: 'lifetime' },
          ],
    mix: supplyMix(view, rows, money),
    opportunities: [
      { label: 'Review low fill', detail: 'Open placements or networks below the target fill rate.', action: 'Review' },
      {
        label: 'Check settlement readiness',
        detail: 'Confirm pending settlement and withdrawal state before close.',
        action: view === 'platform' ? 'Open settlement' : 'Open balance',
      },
    ],
    confidence: [
      { label: 'Revenue sync', value: 'Current', tone: 'good' },
      { label: 'Estimated basis', value: command.basis, tone: 'neutral' },
      { label: 'Credential coverage', value: 'Configured', tone: 'good' },
    ],
  };
}

/** The mix table shows the top rows only; the figures above it stand on the whole data. */
const MIX_ROWS = 20;

function supplyMix(view: string, rows: readonly ReportRow[], money: (value: unknown) => string): CockpitModel['mix'] {
  const rowFill = (row: ReportRow) => formatPercent(row.quantity_fill, row.quantity_request);
  const mixRows = rows.slice(0, MIX_ROWS).map((row, index): MixRow => {
    const cells: string[] =
      view === 'platform'
        ? [rowText(row, 'network') ?? '--', money(row.gross_revenue), money(row.fee_received), rowFill(row)]
        : view === 'agent'
          ? [
              rowText(row, 'downstream_merchant') ?? '--',
              money(row.fee_received),
              money(row.agent_commission),
              rowFill(row),
            ]
          : [rowText(row, 'ad_unit') ?? rowText(row, 'network') ?? '--', money(row.fee_received), money(row.cpm), rowFill(row)];
    const id = view === 'agent' ? rowText(row, 'downstream_merchant') : (rowText(row, 'ad_unit') ?? rowText(row, 'network'));
    return {
      id: id ?? String(index),
      cells,
      tone: tone(fillIsHealthy(toNumber(row.quantity_fill), toNumber(row.quantity_request)), 'warning'),
    };
  });
  if (view === 'platform') return { title: 'Network mix', columns: ['Network', 'Gross', 'Net', 'Fill'], rows: mixRows };
  if (view === 'agent') return { title: 'Downline mix', columns: ['Merchant', 'Net', 'Commission', 'Fill'], rows: mixRows };
  return { title: 'Ad unit mix', columns: ['Placement', 'Net revenue', 'eCPM', 'Fill'], rows: mixRows };
}

/** The report the preview stands on: no rows, the last 30 days, estimated basis. */
export function previewReport(view: string): ReportResult {
  return {
    enterpriseId: 'dashboard-preview',
    projection: { view, columns: [] },
    rows: [],
    query: { groupByList: ['network'], metrics: [], revenueBasis: 'estimated', dateRange: defaultDateRange() },
  };
}

/** The cockpit shown while the real data loads: zeros in USD over the last 30 days. */
export function previewCockpitModel(view: string): CockpitModel {
  return buildCockpitModel({
    view,
    report: previewReport(view),
    balances: [],
    withdrawals: [],
    advertiserBalances: [],
    campaigns: [],
  });
}

// ---- rules the cockpit components apply to the model ----

export type KpiIcon = 'dollar' | 'wallet' | 'gauge' | 'warning' | 'activity';
export type KpiFamily = 'risk' | 'delivery' | 'efficiency' | 'cash';

const has = (text: string, words: readonly string[]) => words.some((word) => text.includes(word));

export function kpiIcon(label: string): KpiIcon {
  const text = label.toLowerCase();
  if (has(text, ['revenue', 'margin', 'spend', 'payable'])) return 'dollar';
  if (has(text, ['balance', 'pending', 'withdraw'])) return 'wallet';
  if (has(text, ['fill', 'ecpm', 'ctr', 'take'])) return 'gauge';
  if (has(text, ['exception', 'low'])) return 'warning';
  return 'activity';
}

export function kpiFamily(label: string): KpiFamily {
  const text = label.toLowerCase();
  if (has(text, ['exception', 'low', 'pending'])) return 'risk';
  if (has(text, ['fill', 'impression', 'click', 'campaign'])) return 'delivery';
  if (has(text, ['ecpm', 'ctr', 'take'])) return 'efficiency';
  return 'cash';
}

const FIRST_NUMBER = /-?\d+(\.\d+)?/;

/** A flow stage's bar: the first number in its rate text clamped to 0..100, else the tone's health score. */
export function rateProgress(rate: string, stageTone: Tone): number {
  const match = FIRST_NUMBER.exec(rate);
  if (!match) return toneHealthScore(stageTone);
  return Math.min(100, Math.max(0, Number(match[0])));
}

/** Up to two capital initials of a mix row's first cell (or its id), "M" when none are left. */
export function mixInitials(firstCell: string | null | undefined, rowId: string): string {
  const text = firstCell ?? rowId;
  const pieces = text.split(/[\s_-]+/).filter((piece) => piece !== '');
  const initials = pieces
    .slice(0, 2)
    .map((piece) => Array.from(piece)[0].toUpperCase())
    .join('');
  return initials === '' ? 'M' : initials;
}

/** Queue items that ask for action: severities "warning" and "danger". */
export function urgentCount(queue: readonly QueueItem[]): number {
  return queue.filter((item) => item.severity === 'warning' || item.severity === 'danger').length;
}

/** The stage popover's sentence. */
export function stageSentence(stage: FlowStage): string {
  return `${stage.rate} at this step, ${stage.exceptions} exception${stage.exceptions === 1 ? '' : 's'} detected.`;
}
