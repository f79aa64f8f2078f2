import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ComponentType } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, useEffect } from 'react';
import { pageFocus } from './format/pageFocus';
import { useLoadStatusReporter, usePageFactsReporter } from './loadStatus';
import { NotificationArrivalsContext, createNotificationHub } from './shell/notificationArrivals';
import { PageFocusStrip } from './kit/ControlStrip';
import { pageErrorMessage } from './PageErrorBoundary';
import { PageFrame, type PageProps } from './PageFrame';
import type { PageManifestEntry } from './pageManifest';
import type { View } from './views';

function Probe({ view, apiBase, api, scopes }: PageProps) {
  return (
    // In attributes: the frame's auto-translation rewrites English words in texts.
    <p data-testid="probe" data-props={`${view}|${apiBase}|${typeof api.listNetworks}|${scopes.join(',')}`} />
  );
}

let order = 0;
function entry(id: string, path: string, title: string, views: readonly View[], Page: ComponentType<PageProps> = Probe, extra: Partial<PageManifestEntry> = {}): PageManifestEntry {
  order += 10;
  return { id, path, title, views, nav: { group: 'overview', order, labelKey: `items.${id}`, icon: 'x' }, load: async () => ({ default: Page }), ...extra };
}

const ALL: readonly View[] = ['platform', 'agent', 'merchant', 'advertiser'];
const pages = [entry('home', '/', '首页', ALL), entry('networks', '/networks', '广告源库', ['platform']), entry('downline', '/downline', '下游伙伴', ['platform', 'agent'])];

describe('PageFrame', () => {
  it.each([
    [['monetization:downline:read'], '/', 'agent', '首页', '代理视角'],
    [['platform:monetization:read'], '/networks', 'platform', '广告源库', '平台视角'],
    [['monetization:revenue:read'], '/downline', 'merchant', '首页', '商户视角'],
    [['monetization:campaign:read'], '/', 'advertiser', '首页', '投放视角'],
  ])('scopes %j at %s give the %s view with the page %s', async (scopes, path, view, title, chip) => {
    render(<PageFrame scopes={scopes} apiBase="http://api.test/api/v1" activePath={path} pages={pages} className="min-h-full" />);
    const shell = screen.getByTestId('monetization-page-shell');
    expect(shell).toHaveClass('min-h-full');
    expect(within(shell).getByRole('heading', { level: 1 })).toHaveTextContent(title);
    expect(within(shell).getByText(chip)).toBeInTheDocument();
    expect(await screen.findByTestId('probe')).toHaveAttribute('data-props', `${view}|http://api.test/api/v1|function|${scopes.join(',')}`);
  });

  it('shows the advertiser banner and context before anything loaded', () => {
    render(<PageFrame scopes={['monetization:campaign:read']} apiBase="x" activePath="/" pages={pages} />);
    const banner = screen.getByTestId('alert-banner');
    // without a count nothing is claimed to wait, and nothing about figures not loaded yet
    expect(banner).toHaveTextContent('预充值余额素材待审核待处理事项暂不可用尚未更新');
    expect(screen.getByTestId('context-bar')).toHaveTextContent('只看投放和预算首页等待数据加载');
  });

  it('hands a given client through and shows the fallback text without any page', async () => {
    const api = { listNetworks: vi.fn() } as unknown as PageProps['api'];
    const Same = ({ api: given }: PageProps) => <p>{given.listNetworks === api.listNetworks ? 'same' : 'other'}</p>;
    const { unmount } = render(<PageFrame scopes={[]} apiBase="x" api={api} activePath="/" pages={[entry('home', '/', '首页', ALL, Same)]} />);
    expect(await screen.findByText('same')).toBeInTheDocument();
    unmount();
    render(<PageFrame scopes={[]} apiBase="x" activePath="/report" pages={[]} />);
    expect(screen.getByTestId('monetization-page-shell')).toHaveTextContent('本期结算');
    expect(screen.getAllByText('投放').length).toBeGreaterThan(0);
  });

  it("gives the page its manifest entry's focus strip", async () => {
    const focus = pageFocus([
      { title: '甲', status: '可用', tone: 'good', description: '甲的说明' },
      { title: '乙', status: '待确认' },
      { title: '丙', status: '已列出' },
    ]);
    const WithStrip = () => <PageFocusStrip />;
    const withFocus = entry('home', '/', '首页', ALL, WithStrip, { focus });
    const { unmount } = render(<PageFrame scopes={[]} apiBase="x" activePath="/" pages={[withFocus]} />);
    expect(await screen.findByText('本页重点')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '甲: 甲的说明' })).toHaveAttribute('data-control-help', '甲');
    expect(screen.getByText('待确认')).toBeInTheDocument();
    unmount();

    // A page without focus items shows no strip.
    render(<PageFrame scopes={[]} apiBase="x" activePath="/" pages={[entry('home', '/', '首页', ALL, () => <div data-testid="bare"><PageFocusStrip /></div>)]} />);
    expect(await screen.findByTestId('bare')).toBeEmptyDOMElement();
  });
});

describe('a page that fails', () => {
  const frame = (pages: readonly PageManifestEntry[], activePath: string) => (
    <PageFrame scopes={['platform:monetization:read']} apiBase="x" activePath={activePath} pages={pages} />
  );

  it('shows its error inside the frame; 重试 mounts it again', async () => {
    let broken = true;
    const Fragile = () => {
      if (broken) throw new Error('报表数据格式不对');
      return <p>报表已恢复</p>;
    };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(frame([entry('home', '/', '首页', ALL), entry('report', '/report', '报表', ['platform'], Fragile)], '/report'));
    const card = await screen.findByTestId('page-error');
    expect(card).toHaveAttribute('role', 'alert');
    expect(within(card).getByTestId('page-error-message')).toHaveTextContent('报表数据格式不对');
    // The frame around the page stays.
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('报表');
    expect(screen.getByTestId('alert-banner')).toBeInTheDocument();

    broken = false;
    await userEvent.click(within(card).getByRole('button', { name: '重试' }));
    expect(await screen.findByText('报表已恢复')).toBeInTheDocument();
    expect(screen.queryByTestId('page-error')).toBeNull();
  });

  it('whose code does not load loads it again on 重试', async () => {
    const load = vi
      .fn<PageManifestEntry['load']>()
      .mockRejectedValueOnce(new Error('Failed to fetch dynamically imported module: /assets/ReportPage.js'))
      .mockResolvedValue({ default: () => <p>报表页面</p> });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(frame([entry('home', '/', '首页', ALL), entry('report', '/report', '报表', ['platform'], Probe, { load })], '/report'));
    expect(await screen.findByTestId('page-error-message')).toHaveTextContent('Failed to fetch dynamically imported module: /assets/ReportPage.js');
    await userEvent.click(screen.getByRole('button', { name: '重试' }));
    expect(await screen.findByText('报表页面')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('stays behind when the user goes to another page', async () => {
    const Broken = () => {
      throw new Error('坏了');
    };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const pages = [entry('home', '/', '首页', ALL, () => <p>首页内容</p>), entry('report', '/report', '报表', ['platform'], Broken)];
    const { rerender } = render(frame(pages, '/report'));
    expect(await screen.findByTestId('page-error')).toBeInTheDocument();
    rerender(frame(pages, '/'));
    expect(await screen.findByText('首页内容')).toBeInTheDocument();
    expect(screen.queryByTestId('page-error')).toBeNull();
  });

  it.each([
    [new Error('出错'), '出错'],
    ['纯文本', '纯文本'],
    [new Error('  '), '页面出现未知错误'],
    [{ code: 1 }, '页面出现未知错误'],
    [null, '页面出现未知错误'],
  ])('names %j as %s', (error, text) => {
    expect(pageErrorMessage(error)).toBe(text);
  });
});

describe('the banner and the context bar', () => {
  const NOW = Date.parse('2026-03-01T12:00:00Z');
  afterEach(() => vi.useRealTimers());

  // A page that reports a load the way the data panel does.
  function reporting(outcome: { loadedAt?: number; failed?: boolean }) {
    return function ReportingPage() {
      const reporter = useLoadStatusReporter();
      useEffect(() => {
        if (outcome.loadedAt !== undefined) reporter.loaded(outcome.loadedAt);
        if (outcome.failed) reporter.failed();
      }, [reporter]);
      return <p>页面内容</p>;
    };
  }

  it('show in zh-CN the real count for the view and how long ago the page loaded', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    const count = vi.fn(async (_api: unknown, _view: View) => 5);
    const home = entry('home', '/', '首页', ALL, reporting({ loadedAt: NOW - 12 * 60_000 }));
    render(<PageFrame scopes={['monetization:downline:read']} apiBase="x" activePath="/" pages={[home]} loadAttentionCount={count} />);
    const banner = screen.getByTestId('alert-banner');
    await within(banner).findByText('5 项需要处理');
    // the page's own code loads lazily and reports its load after that
    await within(banner).findByText('12 分钟前更新');
    expect(banner).toHaveTextContent('本期结算本期还有待确认事项授权连接5 项需要处理12 分钟前更新');
    expect(screen.getByTestId('context-bar')).toHaveTextContent('只看当前代理和下游伙伴首页数据已更新');
    expect(count).toHaveBeenCalledTimes(1);
    expect(count.mock.calls[0][1]).toBe('agent');
  });

  it("name the currency and basis of the page's data, and forget them on another page", async () => {
    const queryReport = vi.fn(async () => ({ enterpriseId: 'e', projection: { view: 'merchant', columns: [] }, rows: [], query: { revenueBasis: 'settled' } }));
    const api = { queryReport } as unknown as PageProps['api'];
    function SettledPage({ api: client }: PageProps) {
      const reporter = useLoadStatusReporter();
      const describe = usePageFactsReporter();
      useEffect(() => {
        void client.queryReport({ groupByList: ['date'], metrics: [], dateRange: { from: 'a', to: 'b' }, revenueBasis: 'settled', limit: 10 }).then(() => {
          describe({ currency: 'CNY' });
          reporter.loaded(Date.now());
        });
      }, [client, describe, reporter]);
      return <p>对账</p>;
    }
    const pagesHere = [entry('home', '/', '首页', ALL, () => <p>首页</p>), entry('reconcile', '/reconcile', '对账', ALL, SettledPage)];
    const bar = () => screen.getByTestId('context-bar');
    const { rerender } = render(<PageFrame scopes={['monetization:revenue:read']} apiBase="x" api={api} activePath="/reconcile" pages={pagesHere} />);
    await within(bar()).findByText('按已结算收益统计');
    expect(bar()).toHaveTextContent('只看本商户收益对账CNY按已结算收益统计数据已更新');
    expect(queryReport).toHaveBeenCalledTimes(1);
    rerender(<PageFrame scopes={['monetization:revenue:read']} apiBase="x" api={api} activePath="/" pages={pagesHere} />);
    await within(bar()).findByText('等待数据加载');
    expect(bar()).toHaveTextContent('只看本商户收益首页等待数据加载');
  });

  it('say the data failed after a failed load, and start afresh on another page', async () => {
    const failing = entry('report', '/report', '报表', ['platform'], reporting({ failed: true }));
    const pagesHere = [entry('home', '/', '首页', ALL, () => <p>首页</p>), failing];
    const { rerender } = render(<PageFrame scopes={['platform:monetization:read']} apiBase="x" activePath="/report" pages={pagesHere} />);
    await within(screen.getByTestId('context-bar')).findByText('数据加载失败');
    rerender(<PageFrame scopes={['platform:monetization:read']} apiBase="x" activePath="/" pages={pagesHere} />);
    expect(await within(screen.getByTestId('context-bar')).findByText('等待数据加载')).toBeInTheDocument();
  });

  it('count again when a notification arrives, and say so when the count fails', async () => {
    const hub = createNotificationHub();
    const count = vi.fn<(api: unknown, view: View) => Promise<number>>().mockResolvedValueOnce(2).mockResolvedValueOnce(3).mockRejectedValueOnce(new Error('offline'));
    render(
      <NotificationArrivalsContext.Provider value={hub}>
        <PageFrame scopes={['monetization:revenue:read']} apiBase="x" activePath="/" pages={pages} loadAttentionCount={count} />
      </NotificationArrivalsContext.Provider>,
    );
    const banner = screen.getByTestId('alert-banner');
    expect(banner).toHaveTextContent('正在统计待处理事项');
    await within(banner).findByText('2 项需要处理');
    const arrive = () => act(() => hub.announce({ id: 'n1', title: 't', body: 'b', type: 'alert', isRead: false, createdAt: '2026-03-01T12:00:00Z' }));
    arrive();
    await within(banner).findByText('3 项需要处理');
    arrive();
    await within(banner).findByText('待处理事项暂不可用');
    expect(count).toHaveBeenCalledTimes(3);
  });
});
