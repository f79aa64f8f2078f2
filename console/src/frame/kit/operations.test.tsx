import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { OperationRunner, useOperations } from './operations';
import { StatusLines } from './StatusLines';

function output() {
  const log: string[] = [];
  return {
    log,
    setStatus: (s: string | null) => log.push(`status:${s}`),
    setError: (e: string | null) => log.push(`error:${e}`),
    reload: vi.fn(() => log.push('reload')),
  };
}

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((res) => (resolve = res));
  return { promise, resolve };
}

describe('OperationRunner', () => {
  it('shows progress, then the success text (已保存 unless given) and reloads', async () => {
    const o = output();
    const runner = new OperationRunner();
    expect(await runner.run({ progress: '正在保存常用视图', request: async () => undefined }, o)).toBe(true);
    expect(await runner.run({ progress: '正在停用', request: async () => undefined, success: '已停用' }, o)).toBe(true);
    expect(o.log).toEqual([
      'status:正在保存常用视图', 'error:null', 'status:已保存', 'reload',
      'status:正在停用', 'error:null', 'status:已停用', 'reload',
    ]);
  });

  it.each([
    [new Error('name taken'), 'name taken'],
    ['plain text failure', 'Saved view operation failed'],
    [new Error(''), 'Saved view operation failed'],
  ])('a failure (%j) shows its message or the fallback, clears the status and does not reload', async (failure, message) => {
    const o = output();
    const runner = new OperationRunner();
    const ok = await runner.run({ progress: '正在删除常用视图', request: () => Promise.reject(failure), fallback: 'Saved view operation failed' }, o);
    expect(ok).toBe(false);
    expect(o.log).toEqual(['status:正在删除常用视图', 'error:null', `error:${message}`, 'status:null']);
    expect(o.reload).not.toHaveBeenCalled();
    expect(runner.isRunning()).toBe(false);
  });

  it('a running operation cannot start again; another one can, and the first can after it settles', async () => {
    const o = output();
    const runner = new OperationRunner();
    const gate = deferred();
    let sent = 0;
    const save = { progress: '正在保存', request: () => (sent++, gate.promise) };
    const first = runner.run(save, o);
    expect(await runner.run(save, o)).toBe(false);
    expect(sent).toBe(1);
    expect(runner.isRunning('正在保存')).toBe(true);
    expect(await runner.run({ progress: '正在删除', request: async () => undefined }, o)).toBe(true);
    gate.resolve();
    expect(await first).toBe(true);
    expect(runner.isRunning()).toBe(false);
    await runner.run(save, o);
    expect(sent).toBe(2);
  });
});

describe('useOperations', () => {
  function Page({ request, reload }: { request: () => Promise<unknown>; reload: () => void }) {
    const { run, status, error, running } = useOperations();
    return (
      <>
        <button type="button" aria-busy={running.size > 0} onClick={() => void run({ progress: '正在保存', request }, reload)}>
          保存
        </button>
        <StatusLines status={status} error={error} />
      </>
    );
  }

  it('a double click sends once; the lines show progress, then the result', async () => {
    const gate = deferred();
    const request = vi.fn(() => gate.promise);
    const reload = vi.fn();
    render(<Page request={request} reload={reload} />);
    await userEvent.dblClick(screen.getByRole('button', { name: '保存' }));
    expect(request).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('status')).toHaveTextContent('正在保存');
    await act(async () => gate.resolve());
    expect(screen.getByRole('status')).toHaveTextContent('已保存');
    expect(reload).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: '保存' })).toHaveAttribute('aria-busy', 'false');
  });

  it('a failure shows the red box with the message', async () => {
    render(<Page request={() => Promise.reject(new Error('quota exceeded'))} reload={() => {}} />);
    await userEvent.click(screen.getByRole('button', { name: '保存' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('quota exceeded');
    expect(screen.queryByRole('status')).toBeNull();
  });
});
