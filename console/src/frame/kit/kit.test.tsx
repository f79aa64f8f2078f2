import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { pageFocus } from '../format';
import { LoadStatusContext, type LoadStatusReporter } from '../loadStatus';
import { DataPanel } from './DataPanel';
import { MetricStrip } from './MetricStrip';
import { PageFocusStrip } from './ControlStrip';
import { PageShell } from './PageShell';
import { ReportTable } from './ReportTable';
import { Notice } from './Notice';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('DataPanel', () => {
  it('shows loading, then the rendered data; refresh reloads through the newest load', async () => {
    const first = deferred<string[]>();
    const { rerender } = render(
      <DataPanel title="广告源" prelude={<p>prelude</p>} load={() => first.promise} render={(rows) => <p>rows {rows.join(',')}</p>} />,
    );
    expect(screen.getByLabelText('加载中')).toBeInTheDocument();
    expect(screen.getByText('prelude')).toBeInTheDocument();
    await act(async () => first.resolve(['a']));
    expect(screen.getByText('rows a')).toBeInTheDocument();

    // A new load function alone starts nothing; the refresh button uses it.
    let calls = 0;
    rerender(
      <DataPanel
        title="广告源"
        prelude={<p>prelude</p>}
        load={async () => {
          calls += 1;
          return ['b'];
        }}
        render={(rows) => <p>rows {rows.join(',')}</p>}
      />,
    );
    expect(calls).toBe(0);
    await userEvent.click(screen.getByRole('button', { name: '刷新广告源' }));
    expect(await screen.findByText('rows b')).toBeInTheDocument();
    expect(calls).toBe(1);
  });

  it.each([
    [new Error('API 500 /x: boom'), 'API 500 /x: boom'],
    ['plain text', 'Failed to load monetization data'],
    [new Error(''), 'Failed to load monetization data'],
  ])('shows a failure (%s) in a danger box, keeping the prelude', async (failure, text) => {
    render(<DataPanel title="T" prelude={<p>prelude</p>} load={() => Promise.reject(failure)} render={() => <p>data</p>} />);
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(screen.getByText('prelude')).toBeInTheDocument();
    expect(screen.queryByText('data')).toBeNull();
  });

  it.each([undefined, null])('shows the empty card for %s data', async (value) => {
    render(<DataPanel title="T" load={async () => value} render={() => <p>data</p>} />);
    expect(await screen.findByText('暂无数据')).toBeInTheDocument();
  });

  it('clears an error on a successful reload via the render callback', async () => {
    let fail = true;
    render(
      <DataPanel
        title="T"
        load={async () => {
          if (fail) throw new Error('down');
          return 1;
        }}
        render={(n, reload) => (
          <button type="button" onClick={reload}>
            n={n}
          </button>
        )}
      />,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent('down');
    fail = false;
    await userEvent.click(screen.getByRole('button', { name: '刷新T' }));
    expect(await screen.findByRole('button', { name: 'n=1' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps a widget used as both preview and content in place across a reload', async () => {
    let mounts = 0;
    function Cockpit({ data }: { data?: number }) {
      const [id] = useState(() => ++mounts);
      return <p>cockpit {id} {data ?? 'loading'}</p>;
    }
    let value = 0;
    render(<DataPanel title="首页" loadingPreview={<Cockpit />} load={async () => ++value} render={(n) => <Cockpit data={n} />} />);
    expect(await screen.findByText('cockpit 1 1')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '刷新首页' }));
    expect(await screen.findByText('cockpit 1 2')).toBeInTheDocument();
    expect(mounts).toBe(1);
  });

  it('drops a slower, older load that settles after a newer one', async () => {
    const slow = deferred<string>();
    const answers = [slow.promise, Promise.resolve('new')];
    render(<DataPanel title="T" load={() => answers.shift()!} render={(text) => <p>{text}</p>} />);
    await userEvent.click(screen.getByRole('button', { name: '刷新T' }));
    expect(await screen.findByText('new')).toBeInTheDocument();
    await act(async () => slow.resolve('old'));
    expect(screen.getByText('new')).toBeInTheDocument();
    expect(screen.queryByText('old')).toBeNull();
  });
});

function recorder() {
  const events: string[] = [];
  const reporter: LoadStatusReporter = {
    loaded: (at) => events.push(typeof at === 'number' && at > 0 ? 'loaded' : `loaded ${String(at)}`),
    failed: () => events.push('failed'),
  };
  return { events, reporter };
}

describe('DataPanel reports its settled loads to the frame', () => {
  it('a success reports loaded with the time, a failure reports failed; an overtaken load reports nothing', async () => {
    const { events, reporter } = recorder();
    const slow = deferred<string>();
    const answers: (() => Promise<string>)[] = [
      async () => 'first',
      async () => {
        throw new Error('down');
      },
      () => slow.promise,
      async () => 'newest',
    ];
    render(
      <LoadStatusContext.Provider value={reporter}>
        <DataPanel title="T" load={() => answers.shift()!()} render={(text) => <p>{text}</p>} />
      </LoadStatusContext.Provider>,
    );
    expect(await screen.findByText('first')).toBeInTheDocument();
    expect(events).toEqual(['loaded']);

    await userEvent.click(screen.getByRole('button', { name: '刷新T' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('down');
    expect(events).toEqual(['loaded', 'failed']);

    // the slow load is overtaken by a newer one: only the newer one counts
    await userEvent.click(screen.getByRole('button', { name: '刷新T' }));
    await userEvent.click(screen.getByRole('button', { name: '刷新T' }));
    expect(await screen.findByText('newest')).toBeInTheDocument();
    await act(async () => slow.resolve('stale'));
    expect(screen.queryByText('stale')).toBeNull();
    expect(events).toEqual(['loaded', 'failed', 'loaded']);
  });

  it('a load still running when the panel goes away reports nothing', async () => {
    const { events, reporter } = recorder();
    const pending = deferred<string>();
    const { unmount } = render(
      <LoadStatusContext.Provider value={reporter}>
        <DataPanel title="T" load={() => pending.promise} render={(text) => <p>{text}</p>} />
      </LoadStatusContext.Provider>,
    );
    unmount();
    await act(async () => pending.resolve('late'));
    expect(events).toEqual([]);
  });
});

describe('page kit widgets', () => {
  it('names the page shell by the raw eyebrow and title, labelling the view', () => {
    render(<PageShell title="报表" eyebrow="agent"><p>body</p></PageShell>);
    const shell = screen.getByRole('region', { name: 'agent 报表' });
    expect(within(shell).getByText('代理视角')).toBeInTheDocument();
    expect(within(shell).getByText('优先处理异常')).toBeInTheDocument();
  });

  it('shows a page focus with help buttons named title: description, and nothing without one', () => {
    const focus = pageFocus([
      { title: '报表内容', status: '可调整', tone: 'good', description: '选择汇总方式和要查看的指标。' },
      { title: '常用配置', status: '可复用', description: '保存常看的报表，下次直接打开。' },
      { title: '导出前检查', status: '需确认', tone: 'warning' },
    ]);
    const { unmount, container } = render(<PageFocusStrip focus={focus} />);
    expect(screen.getByText('本页重点')).toBeInTheDocument();
    for (const item of focus.items.filter((i) => i.description)) {
      expect(screen.getByRole('button', { name: `${item.title}: ${item.description}` })).toHaveAttribute('data-control-help', item.title);
    }
    expect(container.querySelectorAll('[data-control-help]')).toHaveLength(2);
    unmount();
    const empty = render(<PageFocusStrip />);
    expect(empty.container).toBeEmptyDOMElement();
  });

  it('shows a metric chip only for tones other than neutral', () => {
    render(
      <MetricStrip
        items={[
          { label: 'A', value: '1', tone: 'good' },
          { label: 'B', value: '2', tone: 'neutral' },
          { label: 'C', value: '3', tone: 'odd' },
          { label: 'D', value: '4' },
          { label: 'E', value: '$1.23', title: '$1.234567', tone: 'warning' },
        ]}
      />,
    );
    expect(screen.getByText('良好')).toBeInTheDocument();
    expect(screen.getByText('关注')).toBeInTheDocument();
    expect(screen.getByText('odd')).toBeInTheDocument();
    expect(screen.queryByText('neutral')).toBeNull();
    // the value's tooltip: its own title when given (full precision), else the value
    expect(screen.getByText('$1.23')).toHaveAttribute('title', '$1.234567');
    expect(screen.getByText('4')).toHaveAttribute('title', '4');
  });

  it('colours a notice by tone, unknown tones neutral', () => {
    const { container } = render(
      <>
        <Notice title="a" tone="danger" />
        <Notice title="b" tone="bogus" />
      </>,
    );
    expect([...container.querySelectorAll('[data-notice-tone]')].map((el) => el.getAttribute('data-notice-tone'))).toEqual(['danger', 'neutral']);
  });

  it('lays out the report grid with comparison columns, or an empty card', () => {
    const query = { groupByList: ['date'], metrics: ['gross_revenue'], dateRange: { from: '2026-01-01', to: '2026-01-31' }, dateCompare: 'previous' };
    const result = {
      enterpriseId: 'e',
      projection: { view: 'platform', columns: [] },
      rows: [{ date: '2026-01-02', gross_revenue: '1234.5', gross_revenue_prev: 1000, gross_revenue_delta_rate: 0.2345 }],
      query,
    };
    const { unmount } = render(<ReportTable result={result} />);
    const table = screen.getByRole('table', { name: 'Revenue report rows' });
    expect(within(table).getAllByRole('columnheader').map((th) => th.textContent)).toEqual(['日期', '总收入', '总收入 上期', '总收入 变化']);
    expect(screen.getByText('1 行 · 4 列')).toBeInTheDocument();
    expect(within(table).getByTitle('1,234.50')).toHaveClass('text-right');
    unmount();
    render(<ReportTable result={{ ...result, rows: [] }} />);
    expect(screen.getByText('暂无报表数据')).toBeInTheDocument();
  });
});
