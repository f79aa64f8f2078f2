import { describe, expect, it } from 'vitest';
import { recordList, reportResponse } from '../../../api/monetizationApi';
import { type ReportResult } from '../../../frame/format';
import {
  applyFieldSet,
  applySavedView,
  basisLabel,
  buildReportQuery,
  checkRange,
  escapeHtml,
  exportNeedsRequery,
  filtersFromParams,
  initialWorkingQuery,
  metricTotal,
  paramsWithFilter,
  paramsWithoutFilter,
  presetRange,
  rangeDates,
  truncationNotice,
  type ReportAnswer,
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
  reportChart,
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
  ])('%s starts from its own metrics, 30 days by day and network, compared, estimated', (view, metricsText, exportFieldsText, metrics) => {
    const now = new Date(2026, 2, 15, 10);
    expect(initialReportState(view)).toEqual({
      applied: { groupByList: ['date', 'network'], metrics, basis: 'estimated', range: { preset: 'last30' }, compare: true },
      groupByText: 'date, network',
      metricsText,
      exportFieldsText,
      workingName: 'Daily revenue',
      basis: 'estimated',
      status: null,
      error: null,
    });
    expect(reportQuery(view, now)).toEqual({
      groupByList: ['date', 'network'],
      metrics,
      dateRange: { from: '2026-02-14', to: '2026-03-15' },
      dateCompare: 'prev_period',
      revenueBasis: 'estimated',
      limit: 5000,
    });
    expect(previewReportResult(view, 'settled').query).toMatchObject({ groupByList: ['date', 'network'], metrics, revenueBasis: 'settled' });
  });

  it('the query follows the working view: dimensions, metrics, basis, range, comparison, filters and the row cap', () => {
    const now = new Date(2026, 2, 15, 10);
    const working = {
      ...initialWorkingQuery('merchant'),
      groupByList: ['ad_unit', 'ad_unit', 'country'],
      metrics: ['fee_received', 'rate_fill'],
      basis: 'settled' as const,
      range: { preset: 'custom' as const, from: '2026-01-01', to: '2026-03-31' },
      compare: false,
    };
    expect(buildReportQuery(working, { network: ['admob'], country: [] }, { limit: 10000, now })).toEqual({
      ok: true,
      body: {
        groupByList: ['ad_unit', 'country'],
        metrics: ['fee_received', 'rate_fill'],
        dateRange: { from: '2026-01-01', to: '2026-03-31' },
        revenueBasis: 'settled',
        limit: 10000,
        filters: { network: ['admob'] },
      },
    });
    expect(buildReportQuery({ ...working, groupByList: [] })).toEqual({ ok: false, message: '至少选择一个汇总方式' });
    expect(buildReportQuery({ ...working, metrics: [] })).toEqual({ ok: false, message: '至少选择一个指标' });
    // a range the service would refuse is never sent
    expect(buildReportQuery(working, {}, { maxDays: 31, now })).toEqual({ ok: false, message: '日期范围最多 31 天，当前选择了 90 天' });
  });
});

describe('date ranges', () => {
  // Local dates: late evening on the last day of a month, and a leap year.
  const now = new Date(2024, 2, 31, 23, 30);
  it.each([
    ['today', { from: '2024-03-31', to: '2024-03-31' }],
    ['last7', { from: '2024-03-25', to: '2024-03-31' }],
    ['last30', { from: '2024-03-02', to: '2024-03-31' }],
    ['mtd', { from: '2024-03-01', to: '2024-03-31' }],
    ['last_month', { from: '2024-02-01', to: '2024-02-29' }],
  ] as const)('%s', (preset, range) => {
    expect(presetRange(preset, now)).toEqual(range);
    expect(checkRange({ preset }, 366, now)).toEqual({ ok: true, body: range });
  });

  it('last month from January is December of the year before', () => {
    expect(presetRange('last_month', new Date(2026, 0, 5))).toEqual({ from: '2025-12-01', to: '2025-12-31' });
  });

  it.each([
    [' 2026-01-01 ', '2026-03-31', 366, { ok: true, body: { from: '2026-01-01', to: '2026-03-31' } }],
    ['2026-03-01', '2026-03-01', 1, { ok: true, body: { from: '2026-03-01', to: '2026-03-01' } }],
    ['2026-03-02', '2026-03-01', 366, { ok: false, message: '开始日期不能晚于结束日期' }],
    ['2025-01-01', '2026-01-02', 366, { ok: false, message: '日期范围最多 366 天，当前选择了 367 天' }],
    ['2026-02-30', '2026-03-01', 366, { ok: false, message: '日期应写成 YYYY-MM-DD，且是真实存在的日期' }],
    ['', '2026-03-01', 366, { ok: false, message: '请填写开始日期和结束日期' }],
  ])('custom %j to %j (at most %i days)', (from, to, maxDays, checked) => {
    expect(checkRange({ preset: 'custom', from, to }, maxDays)).toEqual(checked);
  });
});

it('range dates cross month ends and leap days; a wrong range draws none', () => {
  expect(rangeDates({ from: '2024-02-28', to: '2024-03-01' })).toEqual(['2024-02-28', '2024-02-29', '2024-03-01']);
  expect(rangeDates({ from: '2026-03-02', to: '2026-03-01' })).toEqual([]);
  expect(rangeDates({ from: '2025-01-01', to: '2026-12-31' })).toEqual([]);
  expect(rangeDates(undefined)).toEqual([]);
});

describe('filters in the address', () => {
  it('reads f.<dimension> parameters, repeats merged, junk ignored', () => {
    const params = new URLSearchParams('f.network=admob&f.network=admob&f.network=unity&f.ad_unit=a%20b&f.=x&f.Bad-Key=1&f.country=&tab=2');
    expect(filtersFromParams(params)).toEqual({ network: ['admob', 'unity'], ad_unit: ['a b'] });
  });

  it('adding a filter replaces that dimension and keeps the rest; removing drops one value', () => {
    const start = new URLSearchParams('tab=2&f.network=unity');
    const added = paramsWithFilter(start, 'network', 'ad&mob=1');
    expect(filtersFromParams(added)).toEqual({ network: ['ad&mob=1'] });
    expect(added.get('tab')).toBe('2');
    const removed = paramsWithoutFilter(added, 'network', 'ad&mob=1');
    expect(removed.toString()).toBe('tab=2');
    expect(start.toString()).toBe('tab=2&f.network=unity');
  });
});

describe('totals and truncation', () => {
  const answer = (extra: Partial<ReportAnswer>): ReportAnswer => ({
    ...result([
      { date: '2026-03-01', network: 'a', fee_received: 10, cpm: 2 },
      { date: '2026-03-02', network: 'b', fee_received: 5, cpm: 4 },
    ]),
    ...extra,
  });

  it('the service total wins over the sum of the rows on screen', () => {
    const cut = answer({ totals: { fee_received: 1234.5, cpm: 3.1 }, totalRows: 9000, truncated: true });
    expect(primaryTotal(cut)).toBe(1234.5);
    expect(metricTotal(cut, 'cpm')).toBe(3.1);
    // without totals the rows are all there is
    expect(primaryTotal(answer({}))).toBe(15);
    expect(metricTotal(answer({ totals: { fee_received: Number.NaN } }), 'fee_received')).toBe(15);
  });

  it('a cut result says so plainly; a whole one says nothing', () => {
    expect(truncationNotice(answer({ truncated: true, totalRows: 9000 }))).toBe(
      '结果超过 2 行，仅显示前 2 行（共 9000 行）。合计按全部结果计算；请缩小日期范围或按维度筛选后查看其余行。',
    );
    expect(truncationNotice(answer({ truncated: false, totalRows: 2 }))).toBeNull();
  });

  it.each([
    [{ truncated: true, limits: { maxRows: 10000 }, limit: 5000 }, true],
    [{ truncated: true, limits: { maxRows: 10000 }, limit: 10000 }, false],
    [{ truncated: false, limits: { maxRows: 10000 }, limit: 5000 }, false],
    [{ truncated: true, limit: 5000 }, false],
  ])('export asks again for every row: %j -> %s', ({ limit, ...extra }, again) => {
    const base = answer(extra);
    expect(exportNeedsRequery({ ...base, query: { ...base.query!, limit } as ReportAnswer['query'] })).toBe(again);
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

  it('a totals line closes the CSV when the service sent totals', () => {
    const r = { ...result(csvRows.slice(0, 1)), totals: { fee_received: 9999.5, quantity_show: 1200 } };
    const lines = reportCsv(r, 'date, network, fee_received, quantity_show').split('\n');
    expect(lines).toHaveLength(3);
    const q = (text: string) => (/[",\n]/.test(text) ? `"${text}"` : text);
    expect(lines[2]).toBe(`合计,,${q(grouped(9999.5, 2))},${q(grouped(1200, 0))}`);
  });

  it.each([
    ['settled', new Date(2026, 2, 5, 23, 59), 'lumora-monetization-report-settled-2026-03-05.csv'],
    ['estimated', new Date(2024, 1, 29, 0, 1), 'lumora-monetization-report-estimated-2024-02-29.csv'],
    [undefined, new Date(2026, 0, 1), 'lumora-monetization-report-estimated-2026-01-01.csv'],
  ])('file name for %s rows at %s', (basis, moment, name) => {
    expect(reportFileName(basis, moment)).toBe(name);
  });
});

describe('chart', () => {
  const rows = [
    { date: '2026-03-02', network: 'beta', fee_received: 1 },
    { date: '2026-03-01', network: 'alpha', fee_received: '2.5' },
    { date: '2026-03-02', network: 'alpha', fee_received: 4 },
  ];

  const march = (r: ReturnType<typeof result>) => ({ ...r, query: { ...r.query!, dateRange: { from: '2026-03-01', to: '2026-03-03' } } });

  it('over dates: every date of the range, one line per network, gaps where a network has no row; a click filters by the line', () => {
    const chart = reportChart(march(result(rows)));
    expect(chart.dates).toEqual(['2026-03-01', '2026-03-02', '2026-03-03']);
    expect(chart.option.xAxis).toEqual({ type: 'category', data: chart.dates });
    expect((chart.option.series as { name: string; data: number[] }[]).map((s) => [s.name, s.data])).toEqual([
      ['alpha', [2.5, 4, null]],
      ['beta', [null, 1, null]],
    ]);
    expect(chart.targets.bySeries).toEqual([
      { dimension: 'network', value: 'alpha' },
      { dimension: 'network', value: 'beta' },
    ]);
  });

  it('without dates: one bar per row of the first dimension, a click on a bar filters by it', () => {
    const byUnit = result([{ ad_unit: 'u1', fee_received: 3 }, { ad_unit: 'u2', fee_received: 'x' }], {
      query: { groupByList: ['ad_unit'], metrics: ['fee_received'], dateRange: { from: '2026-03-01', to: '2026-03-02' } },
    });
    const chart = reportChart(byUnit);
    expect(chart.option.series).toEqual([{ name: '净收入', type: 'bar', data: [3, 0] }]);
    expect(chart.targets.byData).toEqual([
      { dimension: 'ad_unit', value: 'u1' },
      { dimension: 'ad_unit', value: 'u2' },
    ]);
  });

  it('change markers on dates of the axis become mark lines whose tooltip is escaped', () => {
    const markers = [
      { id: 'm1', date: '2026-03-02', at: '2026-03-02T08:00:00Z', text: 'Rule <b>saved</b>', actor: 'admin' },
      { id: 'm2', date: '2026-02-01', text: 'outside the axis' },
    ];
    const series = reportChart(march(result(rows)), markers).option.series as { markLine?: { data: { xAxis: string; markerId: string; tip: string }[] } }[];
    expect(series[0].markLine?.data).toEqual([
      { xAxis: '2026-03-02', name: 'Rule <b>saved</b>', markerId: 'm1', tip: 'Rule <b>saved</b> · admin · 2026-03-02T08:00:00Z' },
    ]);
    expect(escapeHtml('Rule <b>"x"</b> & \'y\'')).toBe('Rule &lt;b&gt;&quot;x&quot;&lt;/b&gt; &amp; &#39;y&#39;');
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
