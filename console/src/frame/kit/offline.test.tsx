import { Button } from '@heroui/react';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { BackendUnreachableError, MonetizationApiError } from '../../api/http';
import { ConnectivityContext, createConnectivityMonitor, type ConnectivityMonitor } from '../connectivity';
import { LoadStatusContext } from '../loadStatus';
import { ActionBar } from './ActionBar';
import { ConfirmDialog } from './ConfirmDialog';
import { DataPanel } from './DataPanel';
import { useOperations } from './operations';

// Probes never fire on their own here: the test says when the backend answers.
function monitor(): ConnectivityMonitor {
  return createConnectivityMonitor({ now: () => Date.now(), schedule: () => 0, cancel: () => {} });
}

function withMonitor(m: ConnectivityMonitor, children: ReactNode) {
  return <ConnectivityContext.Provider value={m}>{children}</ConnectivityContext.Provider>;
}

describe('DataPanel while the backend cannot be reached', () => {
  it('keeps the last data marked with its load time, and loads again by itself when the backend answers', async () => {
    const m = monitor();
    const reporter = { loaded: vi.fn(), failed: vi.fn() };
    const load = vi
      .fn<() => Promise<string>>()
      .mockResolvedValueOnce('第一版')
      .mockImplementationOnce(async () => {
        m.unreachable();
        throw new BackendUnreachableError();
      })
      .mockResolvedValueOnce('第二版');
    render(
      withMonitor(
        m,
        <LoadStatusContext.Provider value={reporter}>
          <DataPanel title="广告位" load={load} render={(text) => <p>{text}</p>} />
        </LoadStatusContext.Provider>,
      ),
    );
    expect(await screen.findByText('第一版')).toBeInTheDocument();
    expect(screen.queryByTestId('stale-data-mark')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: '刷新广告位' }));
    expect(await screen.findByText('第一版')).toBeInTheDocument();
    expect(screen.getByTestId('stale-data-mark')).toHaveTextContent(/^离线 · 数据截至 \d\d:\d\d$/);
    expect(screen.queryByRole('alert')).toBeNull();
    // a missing backend is not a failure of the page
    expect(reporter.failed).not.toHaveBeenCalled();

    act(() => m.answered(200));
    expect(await screen.findByText('第二版')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(3);
    expect(screen.queryByTestId('stale-data-mark')).toBeNull();
  });

  it('marks data already shown as stale as soon as the console goes offline, without loading', async () => {
    const m = monitor();
    const load = vi.fn(async () => 'rows');
    render(withMonitor(m, <DataPanel title="T" load={load} render={(text) => <p>{text}</p>} />));
    await screen.findByText('rows');
    act(() => m.unreachable());
    expect(screen.getByTestId('stale-data-mark')).toBeInTheDocument();
    expect(screen.getByText('rows')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('says it is offline when nothing has loaded yet', async () => {
    const m = monitor();
    render(withMonitor(m, <DataPanel title="T" load={() => Promise.reject(new BackendUnreachableError())} render={() => <p>data</p>} />));
    expect(await screen.findByText('离线：暂时无法连接到服务，连接恢复后自动加载。')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('still replaces the data with the error of a 5xx answer', async () => {
    const m = monitor();
    const load = vi
      .fn<() => Promise<string>>()
      .mockResolvedValueOnce('rows')
      .mockRejectedValueOnce(new MonetizationApiError('upstream failed', 502, null));
    render(withMonitor(m, <DataPanel title="T" load={load} render={(text) => <p>{text}</p>} />));
    await screen.findByText('rows');
    await userEvent.click(screen.getByRole('button', { name: '刷新T' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('upstream failed');
    expect(screen.queryByText('rows')).toBeNull();
  });
});

describe('changes while the backend cannot be reached', () => {
  it('disables every button of an action bar and says why; a read-only bar stays usable', async () => {
    const m = monitor();
    const onPress = vi.fn();
    render(
      withMonitor(
        m,
        <>
          <ActionBar label="提现操作">
            <Button onPress={onPress}>申请提现</Button>
          </ActionBar>
          <ActionBar label="报表命令" readOnly>
            <Button onPress={onPress}>导出</Button>
          </ActionBar>
        </>,
      ),
    );
    const bar = screen.getByRole('group', { name: '提现操作' });
    expect(within(bar).getByRole('button', { name: '申请提现' })).toBeEnabled();
    act(() => m.unreachable());
    expect(within(bar).getByRole('button', { name: '申请提现' })).toBeDisabled();
    expect(bar).toHaveTextContent('离线时无法保存');
    await userEvent.click(within(bar).getByRole('button', { name: '申请提现' }));
    expect(onPress).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: '导出' })).toBeEnabled();

    act(() => m.answered(200));
    expect(within(bar).getByRole('button', { name: '申请提现' })).toBeEnabled();
    expect(bar).not.toHaveTextContent('离线时无法保存');
  });

  it('disables the confirming button of a dialog and says why', () => {
    const m = monitor();
    m.unreachable();
    const onConfirm = vi.fn();
    render(withMonitor(m, <ConfirmDialog isOpen title="删除这个 Webhook？" confirmLabel="删除 Webhook" onConfirm={onConfirm} onCancel={() => {}} />));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('button', { name: '删除 Webhook' })).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: '取消' })).toBeEnabled();
    expect(dialog).toHaveTextContent('离线时无法保存');
  });

  it('sends nothing through the operation runner and shows why', async () => {
    const m = monitor();
    const request = vi.fn(async () => undefined);
    const reload = vi.fn();
    function Page() {
      const { run, error, status } = useOperations();
      return (
        <>
          <button type="button" onClick={() => void run({ progress: '正在保存', request }, reload)}>
            保存
          </button>
          <p>{error ?? status ?? ''}</p>
        </>
      );
    }
    render(withMonitor(m, <Page />));
    act(() => m.unreachable());
    await userEvent.click(screen.getByRole('button', { name: '保存' }));
    expect(request).not.toHaveBeenCalled();
    expect(screen.getByText('离线时无法保存')).toBeInTheDocument();

    act(() => m.answered(200));
    await userEvent.click(screen.getByRole('button', { name: '保存' }));
    expect(request).toHaveBeenCalledTimes(1);
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
