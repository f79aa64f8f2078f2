import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { LoadStatusContext, type LoadStatusReporter } from '../loadStatus';
import { DataPanel } from './DataPanel';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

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
