import { describe, expect, it } from 'vitest';
import { recordList, reportResponse } from '../../../api/monetizationApi';
import { defaultDateRange, type ReportResult } from '../../../frame/format';
import {
  applyFieldSet,
  applySavedView,
  basisLabel,
  candidateDimensions,
  candidateMetrics,
  checkFieldSet,
  checkSavedView,
  exportFieldCandidates,
  exportReadiness,
  exportStatistics,
  initialReportState,
  labelList,
  localizeReportName,
  normalizeFieldSets,
  normalizeSavedViews,
  parseKeys,
  previewReportResult,
  primaryMetric,
  primaryTotal,
  reportChartOption,
  reportCsv,
  reportFileName,
  reportQuery,
  splitKeys,
  toggleKey,
  toReportResult,
} from './reportModel';

const grouped = (n: number, digits: number) =>
  n.toLocaleString(undefined, { minimumFractionDigits: digits, maximumFractionDigits: digits });

function result(rows: ReportResult['rows'], overrides: Partial<ReportResult> = {}): ReportResult {
  return {
    enterpriseId: 'ent-1',
    projection: { view: 'merchant', columns: [] },
    rows,
    query: {
      groupByList: ['date', 'network'],
      metrics: ['fee_received', 'cpm'],
      revenueBasis: 'estimated',
      dateRange: { from: '2026-02-01', to: '2026-03-03' },
      dateCompare: 'prev_period',
    },
    ...overrides,
  };
}

describe('page state and query', () => {
  it.each([
    ['platform', 'gross_revenue, fee_received, cpm', 'date, network, gross_revenue, fee_received, cpm', ['gross_revenue', 'fee_received', 'cpm']],
    ['agent', 'fee_received, cpm', 'date, network, fee_received, cpm', ['fee_received', 'cpm']],
    ['merchant', 'fee_received, cpm', 'date, network, fee_received, cpm', ['fee_received', 'cpm']],
  ])('%s starts from its own metrics', (view, metricsText, exportFieldsText, metrics) => {
    expect(initialReportState(view)).toEqual({
      groupByText: 'date, network',
      metricsText,
      exportFieldsText,
      workingName: 'Daily revenue',
      basis: 'estimated',
      status: null,
      error: null,
    });
    expect(reportQuery(view)).toEqual({
      groupByList: ['date', 'network'],
      metrics,
      dateRange: defaultDateRange(),
      dateCompare: 'prev_period',
      revenueBasis: 'estimated',
      limit: 50,
    });
    expect(previewReportResult(view, 'settled')).toEqual({
      enterpriseId: 'report-preview',
      projection: { view, columns: [] },
      rows: [],
      query: { groupByList: ['date', 'network'], metrics, revenueBasis: 'settled', dateRange: defaultDateRange(), dateCompare: 'prev_period' },
    });
  });
});

describe('list texts', () => {
  it('toggling strips stray commas and blanks and appends new keys', () => {
    const once = toggleKey(' ,date ,,  network , ', 'network');
    expect(once).toBe('date');
    expect(toggleKey(once, 'country')).toBe('date, country');
    expect(toggleKey('cpm, fee_received cpm', 'cpm')).toBe('fee_received');
    expect(toggleKey('', 'date')).toBe('date');
  });

  it('splitting keeps repeats, parsing for a body drops them', () => {
    expect(splitKeys('cpm,\tcpm\nfee_received,,')).toEqual(['cpm', 'cpm', 'fee_received']);
    expect(parseKeys('cpm,\tcpm\nfee_received,,')).toEqual(['cpm', 'fee_received']);
    expect(splitKeys('  ')).toEqual([]);
  });

  it('labels keys with the column dictionary', () => {
    expect(labelList('date, network fee_received_prev odd_key')).toBe('日期、广告源、净收入 上期、odd key');
    expect(labelList(['cpm'])).toBe('千次展示收益');
    expect(labelList('')).toBe('');
  });

  it.each([
    ['settled', '已结算'],
    ['estimated', '预估'],
    ['', '预估'],
    [undefined, '预估'],
  ])('basisLabel(%j) = %s', (basis, label) => {
    expect(basisLabel(basis)).toBe(label);
  });

  it.each([
    // the console's default name only; names users gave stay as typed, words and all
    ['Daily revenue', '每日收入'],
    ['Network margin by Daily revenue', 'Network margin by Daily revenue'],
    ['Daily revenue ', 'Daily revenue '],
    ['constructor', 'constructor'],
    ['', ''],
  ])('localizeReportName(%j) = %j', (name, shown) => {
    expect(localizeReportName(name)).toBe(shown);
  });
});

describe('reading a result', () => {
  const rows = [
    { date: '2026-03-01', network: 'alpha', fee_received: '10.5', fee_received_prev: 9, fee_received_delta_rate: 0.1, cpm: 2, country: 'US' },
    { date: '2026-03-02', network: 'beta', fee_received: 4.5, quantity_show: 12, site: 'example.com' },
    { date: '2026-03-03', placement: 'top', fee_received: 'n/a' },
    { date: '2026-03-04', late_key: 1 },
  ];

  it('the primary metric is the first query metric, else net revenue', () => {
    expect(primaryMetric(result(rows))).toBe('fee_received');
    expect(primaryTotal(result(rows))).toBe(15);
    const noQuery = result(rows, { query: undefined });
    expect(primaryMetric(noQuery)).toBe('fee_received');
    expect(primaryMetric(result([], { query: { ...result([]).query!, metrics: ['cpm'] } }))).toBe('cpm');
  });

  it('candidates: defaults first, then query, text, projection and the first three rows by kind', () => {
    const r = result(rows, { projection: { view: 'merchant', columns: ['payee_enterprise_id', 'network', 'amount_local', 'pay_status'] } });
    expect(candidateDimensions(r, 'date, report_date gross_revenue')).toEqual([
      'date', 'network', 'ad_unit', 'country', 'site', 'downstream_merchant',
      'report_date', 'payee_enterprise_id', 'pay_status', 'placement',
    ]);
    expect(candidateMetrics(r, 'cpm, margin_rate, network')).toEqual([
      'gross_revenue', 'fee_received', 'platform_margin', 'cpm', 'rate_fill', 'fee_rate',
      'margin_rate', 'amount_local', 'quantity_show',
    ]);
    expect(exportFieldCandidates(r, 'site, date')).toEqual([
      'payee_enterprise_id', 'network', 'amount_local', 'pay_status', 'site', 'date',
      'fee_received', 'cpm', 'country', 'quantity_show', 'placement',
    ]);
  });
});

describe('normalisers', () => {
  it('saved views: fallbacks by position, snake_case twins, filters missing', () => {
    const views = normalizeSavedViews(recordList([
      { id: 'v-1', name: 'Network margin', pageCode: 'revenue_detail', filters: { groupByList: ['date', ' ', 3, 'network'], metrics: ['cpm'], revenueBasis: 'settled' }, updatedAt: '2026-03-01T10:00:00Z' },
      { id: '  ', name: '', page_code: 'other', filters: { group_by_list: ['country'], metrics: 'cpm' }, updated_at: '2026-03-02T10:00:00Z' },
      { name: 'No filters' },
      'not a record',
    ]));
    expect(views).toEqual([
      { id: 'v-1', name: 'Network margin', pageCode: 'revenue_detail', groupByList: ['date', 'network'], metrics: ['cpm'], updatedAt: '2026-03-01T10:00:00Z' },
      { id: 'report-template-2', name: '未命名视图', pageCode: 'other', groupByList: ['country'], metrics: [], updatedAt: '2026-03-02T10:00:00Z' },
      { id: 'report-template-3', name: 'No filters', pageCode: 'revenue_detail', groupByList: [], metrics: [] },
      { id: 'report-template-4', name: '未命名视图', pageCode: 'revenue_detail', groupByList: [], metrics: [] },
    ]);
  });

  it('field sets: text and object columns, other entries dropped', () => {
    const sets = normalizeFieldSets(recordList({
      items: [
        { id: 'f-1', pageCode: 'revenue_detail', columns: ['date', '', { key: 'network', order: 2 }, { key: ' ', metric: 'cpm' }, { field: 'site' }, { order: 4 }, 7, null], updated_at: '2026-03-01T10:00:00Z' },
        { page_code: 'ads', columns: 'date' },
        null,
      ],
    }));
    expect(sets).toEqual([
      { id: 'f-1', pageCode: 'revenue_detail', columns: ['date', 'network', 'cpm', 'site'], updatedAt: '2026-03-01T10:00:00Z' },
      { id: 'column-template-2', pageCode: 'ads', columns: [] },
      { id: 'column-template-3', pageCode: 'revenue_detail', columns: [] },
    ]);
    expect(normalizeFieldSets(recordList(undefined))).toEqual([]);
    expect(normalizeSavedViews(recordList('oops'))).toEqual([]);
  });

  it('applying copies lists back as texts', () => {
    const [view] = normalizeSavedViews([{ name: 'Mine', filters: { groupByList: ['date', 'country'], metrics: ['cpm', 'fee_rate'] } }]);
    expect(applySavedView(view)).toEqual({ workingName: 'Mine', groupByText: 'date, country', metricsText: 'cpm, fee_rate' });
    expect(applyFieldSet({ id: 'x', pageCode: 'p', columns: ['date', 'cpm'] })).toEqual({ exportFieldsText: 'date, cpm' });
  });
});

describe('write checks', () => {
  const working = { workingName: ' Daily revenue ', groupByText: 'date network', metricsText: 'cpm, fee_received, cpm', basis: 'settled' as const };

  it('a saved view sends trimmed name, distinct keys and the basis', () => {
    expect(checkSavedView(working)).toEqual({
      ok: true,
      body: { name: 'Daily revenue', pageCode: 'revenue_detail', filters: { groupByList: ['date', 'network'], metrics: ['cpm', 'fee_received'], revenueBasis: 'settled' } },
    });
    const blankBasis = checkSavedView({ ...working, basis: ' ' as never });
    expect(blankBasis.ok && blankBasis.body.filters.revenueBasis).toBe('estimated');
  });

  it.each([
    [{ workingName: '  ', groupByText: '', metricsText: '' }, 'revenue_detail', 'Name is required'],
    [{ groupByText: '', metricsText: '' }, ' ', 'Page code is required'],
    [{ groupByText: ' , ', metricsText: '' }, 'revenue_detail', 'At least one group dimension is required'],
    [{ metricsText: ',' }, 'revenue_detail', 'At least one metric is required'],
  ])('the first failing check wins: %j', (change, pageCode, message) => {
    expect(checkSavedView({ ...working, ...change }, pageCode)).toEqual({ ok: false, message });
  });

  it('a field set numbers its distinct columns from 1', () => {
    expect(checkFieldSet('date, network date cpm')).toEqual({
      ok: true,
      body: { pageCode: 'revenue_detail', columns: [{ key: 'date', order: 1 }, { key: 'network', order: 2 }, { key: 'cpm', order: 3 }] },
    });
    expect(checkFieldSet(' ,, ')).toEqual({ ok: false, message: 'At least one column is required' });
    expect(checkFieldSet('', '')).toEqual({ ok: false, message: 'Page code is required' });
  });
});

describe('export', () => {
  it.each([
    [{ rows: 0, metrics: 0, savedViews: 0, fieldSets: 0 }, '需要补充', 'danger', 38, ['暂无报表数据', '还没有选择指标', '还没有保存常用视图', '还没有保存导出字段']],
    [{ rows: 3, metrics: 0, savedViews: 1, fieldSets: 1 }, '需要补充', 'danger', 38, ['还没有选择指标']],
    [{ rows: 3, metrics: 2, savedViews: 0, fieldSets: 1 }, '基本可导出', 'warning', 76, ['还没有保存常用视图']],
    [{ rows: 3, metrics: 2, savedViews: 1, fieldSets: 1 }, '可以导出', 'success', 100, []],
  ])('readiness of %j is %s', (counts, label, color, progress, missing) => {
    expect(exportReadiness(counts)).toEqual({ missing, label, color, progress });
  });

  it('statistics in their fixed order', () => {
    expect(exportStatistics({ rows: 5, metrics: 2, savedViews: 1, fieldSets: 3 })).toEqual([
      { label: '报表行数', value: '5' },
      { label: '已选指标', value: '2' },
      { label: '导出字段', value: '3' },
      { label: '常用视图', value: '1' },
    ]);
  });

  const csvRows = [
    { date: '2026-03-01', network: 'Alpha, Inc.', fee_received: 1234.5, quantity_show: 1200 },
    { date: '2026-03-02', network: 'The "Best" net', fee_received: '7', quantity_show: '3' },
    { date: '2026-03-03', network: 'two\nlines', fee_received: null },
  ];

  it('writes labelled, quoted CSV lines without a final line feed', () => {
    const csv = reportCsv(result(csvRows), 'date, network, fee_received, quantity_show, site');
    const money = grouped(1234.5, 2);
    const count = grouped(1200, 0);
    const q = (text: string) => (/[",\n]/.test(text) ? `"${text}"` : text);
    expect(csv).toBe(
      [
        '日期,广告源,净收入,展示,站点',
        `2026-03-01,"Alpha, Inc.",${q(money)},${q(count)},--`,
        '2026-03-02,"The ""Best"" net",7.00,3,--',
        '2026-03-03,"two\nlines",--,--,--',
      ].join('\n'),
    );
    expect(csv.endsWith('\n')).toBe(false);
    expect(csv.charCodeAt(0)).not.toBe(0xfeff);
  });

  it('an empty export field text writes every candidate column', () => {
    const r = result([{ date: '2026-03-01', network: 'a', extra: 'x' }], { projection: { view: 'merchant', columns: ['network'] } });
    expect(reportCsv(r, ' , ').split('\n')).toEqual(['广告源,日期,净收入,千次展示收益,extra', 'a,2026-03-01,--,--,x']);
    expect(reportCsv(result([]), 'date')).toBe('日期');
  });

  it.each([
    ['2026-03-05T23:59:59Z', 'lumora-monetization-report-2026-03-05.csv'],
    ['2026-03-05T00:30:00+08:00', 'lumora-monetization-report-2026-03-04.csv'],
    ['2024-02-29T12:00:00Z', 'lumora-monetization-report-2024-02-29.csv'],
  ])('file name at %s', (moment, name) => {
    expect(reportFileName(new Date(moment))).toBe(name);
  });
});

describe('chart option', () => {
  it('one bar per row of the primary metric, labelled by network, date or position', () => {
    const option = reportChartOption(
      result([
        { network: 'alpha', date: '2026-03-01', fee_received: '2.5' },
        { date: '2026-03-02', fee_received: 'x' },
        { network: '', fee_received: 4 },
        { network: 1234.5 },
      ]),
    );
    expect(option).toEqual({
      tooltip: { trigger: 'axis' },
      grid: { top: 20, left: 48, right: 24, bottom: 34 },
      xAxis: { type: 'category', data: ['alpha', '2026-03-02', '3', (1234.5).toLocaleString(undefined, { maximumFractionDigits: 3 })] },
      yAxis: { type: 'value' },
      series: [{ name: 'fee_received', type: 'bar', data: [2.5, 0, 4, 0] }],
    });
  });
});

describe('toReportResult', () => {
  it('gives lists where the service left them out', () => {
    expect(toReportResult(undefined, 'agent')).toEqual({ enterpriseId: '', projection: { view: 'agent', columns: [] }, rows: [], query: undefined });
    const loose = toReportResult(reportResponse({ rows: [{ a: 1 }, null], query: { metrics: ['cpm', 3], dateRange: null } }), 'merchant');
    expect(loose.rows).toEqual([{ a: 1 }, {}]);
    expect(loose.query).toEqual({ groupByList: [], metrics: ['cpm'], dateRange: {} });
  });
});
