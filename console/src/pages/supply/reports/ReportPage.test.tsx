import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MonetizationApiError, type MonetizationApi } from '../../../api/monetizationApi';
import { localDateText } from '../../../frame/format';
import ReportPage from './ReportPage';
import { reportQuery } from './reportModel';

// The chart library needs a real canvas; the page's own behaviour does not.
vi.mock('../../../frame/kit/ChartCanvas', () => ({
  ChartCanvas: ({ option }: { option: { series: { name: string; data: number[] }[] } }) => (
    <div data-testid="chart" data-series={JSON.stringify(option.series.map((s) => [s.name, s.data]))} />
  ),
}));

function renderPage(view: 'platform' | 'agent' | 'merchant', api: MonetizationApi, path = '/report') {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <ReportPage view={view} api={api} />
    </MemoryRouter>,
  );
}

const reportResult = {
  enterpriseId: 'ent-1',
  projection: { view: 'merchant', columns: ['date', 'network', 'fee_received', 'cpm'] },
  rows: [
    { date: '2026-03-01', network: 'Alpha, Inc.', fee_received: 12.5, fee_received_prev: 10, fee_received_delta_rate: 0.25, cpm: 2 },
    { date: '2026-03-02', network: 'beta', fee_received: '7', cpm: 1 },
  ],
  query: {
    groupByList: ['date', 'network'],
    metrics: ['fee_received', 'cpm'],
    revenueBasis: 'estimated',
    dateRange: { from: '2026-02-01', to: '2026-03-03' },
    dateCompare: 'prev_period',
  },
};

/** A backend in memory: templates persist between loads; every call is recorded. */
function memoryApi() {
  const calls: [string, ...unknown[]][] = [];
  const store = {
    views: [] as Record<string, unknown>[],
    sets: [{ id: 'set-1', page_code: 'revenue_detail', columns: [{ key: 'date', order: 1 }, { key: 'fee_received', order: 2 }], updated_at: '2026-03-01T08:00:00Z' }] as Record<string, unknown>[],
    failDelete: false,
  };
  let nextId = 1;
  const api = {
    // Answers with the fixture's rows under the query it was asked (as the service echoes it).
    queryReport: vi.fn(async (body: Record<string, unknown>) => {
      calls.push(['queryReport', body]);
      return { ...reportResult, query: { ...reportResult.query, ...body } };
    }),
    listChangeMarkers: vi.fn(async () => []),
    listColumnTemplates: vi.fn(async (filter: unknown) => {
      calls.push(['listColumnTemplates', filter]);
      return store.sets;
    }),
    listReportTemplates: vi.fn(async (filter: unknown) => {
      calls.push(['listReportTemplates', filter]);
      return store.views;
    }),
    createReportTemplate: vi.fn(async (body: Record<string, unknown>) => {
      calls.push(['createReportTemplate', body]);
      store.views.push({ id: `view-${nextId++}`, ...body });
    }),
    createColumnTemplate: vi.fn(async (body: Record<string, unknown>) => {
      calls.push(['createColumnTemplate', body]);
      store.sets.push({ id: `set-${++nextId}`, ...body });
    }),
    deleteReportTemplate: vi.fn(async (id: string) => {
      calls.push(['deleteReportTemplate', id]);
      if (store.failDelete) throw new MonetizationApiError('template is locked', 409, null);
      store.views = store.views.filter((v) => v.id !== id);
    }),
    deleteColumnTemplate: vi.fn(async (id: string) => {
      calls.push(['deleteColumnTemplate', id]);
      store.sets = store.sets.filter((s) => s.id !== id);
    }),
  };
  return { api: api as unknown as MonetizationApi, calls, store };
}

const queries = (calls: [string, ...unknown[]][]) => calls.filter(([name]) => name === 'queryReport').map(([, body]) => body as Record<string, unknown>);
const loads = (calls: [string, ...unknown[]][]) => queries(calls).length;

function rangeDaysOf(body: Record<string, unknown>): number {
  const { from, to } = body.dateRange as { from: string; to: string };
  return (Date.parse(to) - Date.parse(from)) / 86_400_000 + 1;
}

async function openDrawer(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: '设置报表' }));
  return waitFor(() => {
    const body = document.querySelector('[data-report-visual="report-settings-drawer"]');
    expect(body).not.toBeNull();
    return body as HTMLElement;
  });
}

async function openExport(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: '导出' }));
  return waitFor(() => {
    const body = document.querySelector('[data-report-visual="report-export-modal"]');
    expect(body).not.toBeNull();
    return body as HTMLElement;
  });
}

// Rendering the component library in jsdom is slow on a busy machine; the limit is generous on purpose.
describe('ReportPage', { timeout: 30_000 }, () => {
  beforeEach(() => {
    vi.useRealTimers();
  });

  it('loads the default query and both template lists at once and shows the result', async () => {
    const { api, calls } = memoryApi();
    renderPage('merchant', api);
    expect(screen.getByRole('region', { name: 'merchant 报表' })).toBeInTheDocument();
    expect(calls.slice(0, 3)).toEqual([
      ['queryReport', reportQuery('merchant')],
      ['listColumnTemplates', { pageCode: 'revenue_detail' }],
      ['listReportTemplates', { pageCode: 'revenue_detail' }],
    ]);
    await waitFor(() => expect(screen.getByRole('table', { name: 'Revenue report rows' })).toBeInTheDocument());
    const { from, to } = reportQuery('merchant').dateRange;
    expect(screen.getByText(`${from} - ${to} · 预估 · 净收入`)).toBeInTheDocument();
    expect(screen.getByText('0 个视图 · 1 组导出字段')).toBeInTheDocument();
    expect(screen.getByText('日期、广告源')).toBeInTheDocument();
    // one line per network, drawn where it has rows
    const series = JSON.parse(screen.getByTestId('chart').dataset.series ?? '[]') as [string, (number | null)[]][];
    expect(series.map(([name, data]) => [name, data.filter((v) => v !== null)])).toEqual([['Alpha, Inc.', [12.5]], ['beta', [7]]]);
  });

  it('basis buttons run the query on that basis and the labels follow the answer', async () => {
    const user = userEvent.setup();
    const { api, calls } = memoryApi();
    renderPage('platform', api);
    await screen.findByRole('table', { name: 'Revenue report rows' });
    await user.click(screen.getByRole('button', { name: '已结算' }));
    await waitFor(() => expect(loads(calls)).toBe(2));
    expect(queries(calls)[1]).toEqual({ ...queries(calls)[0], revenueBasis: 'settled' });
    await waitFor(() => expect(screen.getByText(/ · 已结算 · 总收入$/)).toBeInTheDocument());
    expect(screen.getByText('总收入 · 已结算')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '已结算' })).toHaveAttribute('aria-pressed', 'true');

    const drawer = await openDrawer(user);
    await user.click(within(drawer).getByRole('button', { name: '保存当前视图' }));
    await waitFor(() => expect(screen.getByRole('status')).toHaveTextContent('已保存'));
    const saved = calls.find(([name]) => name === 'createReportTemplate');
    expect(saved?.[1]).toEqual({
      name: 'Daily revenue',
      pageCode: 'revenue_detail',
      filters: { groupByList: ['date', 'network'], metrics: ['gross_revenue', 'fee_received', 'cpm'], revenueBasis: 'settled' },
    });
  });

  it('the drawer edits the working view, stays open through the reload after a save and applies views', async () => {
    const user = userEvent.setup();
    const { api, calls } = memoryApi();
    renderPage('merchant', api);
    await screen.findByRole('table', { name: 'Revenue report rows' });
    const drawer = await openDrawer(user);
    expect(within(drawer).getByLabelText('报表名称')).toHaveValue('每日收入');
    const picker = drawer.querySelector('[data-report-visual="report-group-picker"]') as HTMLElement;
    expect(within(picker).getByText('2 个字段')).toBeInTheDocument();
    await user.click(within(picker).getByRole('button', { name: '广告源' }));
    await user.click(within(picker).getByRole('button', { name: '国家' }));
    expect(within(picker).getByRole('button', { name: '国家' })).toHaveAttribute('aria-pressed', 'true');
    // Toggles alone send nothing; "应用" runs them.
    expect(loads(calls)).toBe(1);
    await user.click(within(drawer.parentElement!.parentElement!).getByRole('button', { name: '应用' }));
    await waitFor(() => expect(loads(calls)).toBe(2));
    expect(queries(calls)[1]).toMatchObject({ groupByList: ['date', 'country'], metrics: ['fee_received', 'cpm'] });

    const name = within(drawer).getByLabelText('报表名称');
    await user.clear(name);
    await user.type(name, 'By country');
    await user.click(screen.getByRole('button', { name: '保存为常用视图' }));
    await waitFor(() => expect(within(drawer).getByText('By country')).toBeInTheDocument());
    expect(calls.find(([n]) => n === 'createReportTemplate')?.[1]).toMatchObject({
      name: 'By country',
      filters: { groupByList: ['date', 'country'], metrics: ['fee_received', 'cpm'] },
    });
    expect(within(drawer).getByText('日期 / 国家')).toBeInTheDocument();
    expect(screen.getByText('1 个视图 · 1 组导出字段')).toBeInTheDocument();

    // Applying another view's lists back into the working state.
    await user.click(within(picker).getByRole('button', { name: '站点' }));
    const saved = loads(calls);
    await user.click(within(drawer.parentElement!.parentElement!).getByRole('button', { name: '应用' }));
    await waitFor(() => expect(loads(calls)).toBe(saved + 1));
    await user.clear(name);
    const before = loads(calls);
    await user.click(within(drawer).getByRole('button', { name: '使用' }));
    expect(within(drawer).getByLabelText('报表名称')).toHaveValue('By country');
    expect(within(picker).getByRole('button', { name: '站点' })).toHaveAttribute('aria-pressed', 'false');
    // Applying a saved view runs it.
    await waitFor(() => expect(loads(calls)).toBe(before + 1));
    expect(queries(calls).at(-1)).toMatchObject({ groupByList: ['date', 'country'], metrics: ['fee_received', 'cpm'] });

    await user.click(screen.getByRole('button', { name: '关闭' }));
    await waitFor(() => expect(document.querySelector('[data-report-visual="report-settings-drawer"]')).toBeNull());
  });

  it('checks block the request and show the first message', async () => {
    const user = userEvent.setup();
    const { api, calls } = memoryApi();
    renderPage('merchant', api);
    await screen.findByRole('table', { name: 'Revenue report rows' });
    const drawer = await openDrawer(user);
    await user.clear(within(drawer).getByLabelText('报表名称'));
    const metricPicker = drawer.querySelector('[data-report-visual="report-metric-picker"]') as HTMLElement;
    await user.click(within(metricPicker).getByRole('button', { name: '净收入' }));
    await user.click(within(metricPicker).getByRole('button', { name: '千次展示收益' }));
    await user.click(screen.getByRole('button', { name: '保存为常用视图' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Name is required');
    await user.type(within(drawer).getByLabelText('报表名称'), 'x');
    await user.click(screen.getByRole('button', { name: '保存为常用视图' }));
    expect(screen.getByRole('alert')).toHaveTextContent('At least one metric is required');
    expect(calls.some(([n]) => n === 'createReportTemplate')).toBe(false);
  });

  it('a clicked network cuts the report to it; the chip removes the cut', async () => {
    const user = userEvent.setup();
    const { api, calls } = memoryApi();
    renderPage('merchant', api);
    const table = await screen.findByRole('table', { name: 'Revenue report rows' });
    await user.click(within(table).getByRole('button', { name: 'beta' }));
    await waitFor(() => expect(loads(calls)).toBe(2));
    expect(queries(calls)[1]).toEqual({ ...queries(calls)[0], filters: { network: ['beta'] } });
    const remove = await screen.findByRole('button', { name: '移除筛选 广告源: beta' });
    await user.click(remove);
    await waitFor(() => expect(loads(calls)).toBe(3));
    expect(queries(calls)[2]).toEqual(queries(calls)[0]);
    expect(screen.queryByRole('button', { name: '移除筛选 广告源: beta' })).toBeNull();
  });

  it('starts from the filters in the address; a wrong custom range sends nothing and says why', async () => {
    const user = userEvent.setup();
    const { api, calls } = memoryApi();
    renderPage('merchant', api, '/report?f.network=Alpha%2C%20Inc.');
    await screen.findByRole('table', { name: 'Revenue report rows' });
    expect(queries(calls)[0].filters).toEqual({ network: ['Alpha, Inc.'] });

    await user.click(screen.getByRole('button', { name: '自定义' }));
    const from = screen.getByLabelText('开始日期');
    const to = screen.getByLabelText('结束日期');
    await user.clear(from);
    await user.type(from, '2026-03-10');
    await user.clear(to);
    await user.type(to, '2026-03-01');
    await user.click(screen.getByRole('button', { name: '应用日期' }));
    expect(screen.getByRole('alert')).toHaveTextContent('开始日期不能晚于结束日期');
    expect(loads(calls)).toBe(1);

    await user.clear(from);
    await user.type(from, '2026-01-01');
    await user.clear(to);
    await user.type(to, '2026-03-31');
    await user.click(screen.getByRole('button', { name: '应用日期' }));
    await waitFor(() => expect(loads(calls)).toBe(2));
    expect(queries(calls)[1]).toMatchObject({ dateRange: { from: '2026-01-01', to: '2026-03-31' }, filters: { network: ['Alpha, Inc.'] } });
    await user.click(screen.getByRole('button', { name: '近 7 天' }));
    await waitFor(() => expect(loads(calls)).toBe(3));
    expect(rangeDaysOf(queries(calls)[2])).toBe(7);
  });

  it('a failed delete shows its message, clears the status and keeps the list', async () => {
    const user = userEvent.setup();
    const { api, store } = memoryApi();
    store.views.push({ id: 'view-9', name: 'Kept', filters: { groupByList: ['date'], metrics: ['cpm'] } });
    store.failDelete = true;
    renderPage('merchant', api);
    await screen.findByRole('table', { name: 'Revenue report rows' });
    const drawer = await openDrawer(user);
    await user.click(within(drawer).getByRole('button', { name: '删除' }));
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('template is locked'));
    expect(screen.queryByRole('status')).toBeNull();
    expect(within(drawer).getByText('Kept')).toBeInTheDocument();
  });
});

describe('export', { timeout: 30_000 }, () => {
  const original = { create: URL.createObjectURL, revoke: URL.revokeObjectURL };
  afterEach(() => {
    Object.assign(URL, { createObjectURL: original.create, revokeObjectURL: original.revoke });
    vi.useRealTimers();
  });

  it('shows the checks, exports the chosen fields as CSV under the dated name and closes', async () => {
    const blobs: Blob[] = [];
    Object.assign(URL, {
      createObjectURL: vi.fn((blob: Blob) => {
        blobs.push(blob);
        return 'blob:report';
      }),
      revokeObjectURL: vi.fn(),
    });
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    const user = userEvent.setup();
    const { api, calls } = memoryApi();
    renderPage('merchant', api);
    await screen.findByRole('table', { name: 'Revenue report rows' });
    const modal = await openExport(user);
    expect(within(modal).getByText('基本可导出')).toBeInTheDocument();
    expect(within(modal).getByRole('progressbar', { name: '导出前检查进度' })).toHaveAttribute('aria-valuenow', '76');
    expect(within(modal).getByText('已选字段：日期、广告源、净收入、千次展示收益')).toBeInTheDocument();

    const picker = modal.querySelector('[data-report-visual="report-export-field-picker"]') as HTMLElement;
    await user.click(within(picker).getByRole('button', { name: '千次展示收益' }));
    await user.click(within(picker).getByRole('button', { name: '日期' }));
    await user.click(screen.getByRole('button', { name: '保存当前字段' }));
    await waitFor(() => expect(calls.find(([n]) => n === 'createColumnTemplate')).toBeDefined());
    expect(calls.find(([n]) => n === 'createColumnTemplate')?.[1]).toEqual({
      pageCode: 'revenue_detail',
      columns: [{ key: 'network', order: 1 }, { key: 'fee_received', order: 2 }],
    });
    await waitFor(() => expect(within(document.querySelector('[data-report-visual="report-export-modal"]') as HTMLElement).getAllByText('使用')).toHaveLength(2));

    const today = localDateText(new Date());
    await user.click(screen.getByRole('button', { name: '开始导出' }));
    expect(names).toEqual([`lumora-monetization-report-estimated-${today}.csv`]);
    expect(blobs[0].type).toBe('text/csv');
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(blobs[0]);
    });
    expect(text).toBe(['广告源,净收入', '"Alpha, Inc.",12.50', 'beta,7.00'].join('\n'));
    await waitFor(() => expect(document.querySelector('[data-report-visual="report-export-modal"]')).toBeNull());
  });
});
