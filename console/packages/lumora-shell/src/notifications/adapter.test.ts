import { describe, expect, it, vi } from 'vitest';
import { createNotificationAdapter, type EventSourceLike } from './adapter';

interface FakeSource extends EventSourceLike {
  url: string;
  closed: boolean;
}

/** Event sources the test drives, and timers that run only when the test says. */
function harness() {
  const sources: FakeSource[] = [];
  const timers = new Map<number, { ms: number; run: () => void }>();
  let nextId = 1;
  let token = 'tok-1';
  const wakeListeners = new Set<() => void>();
  const onDrop = vi.fn();
  const onOpen = vi.fn();
  const adapter = createNotificationAdapter({
    request: async () => undefined as never,
    origin: 'http://backend.test',
    tokenProvider: () => token,
    eventSource: (url) => {
      const source: FakeSource = {
        url,
        closed: false,
        onmessage: null,
        close() {
          source.closed = true;
        },
      };
      sources.push(source);
      return source;
    },
    reconnect: {
      schedule: (run, ms) => {
        const id = nextId++;
        timers.set(id, { ms, run });
        return id;
      },
      cancel: (handle) => void timers.delete(handle as number),
      onDrop,
      onOpen,
      wake: (listener) => {
        wakeListeners.add(listener);
        return () => wakeListeners.delete(listener);
      },
    },
  });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    adapter,
    sources,
    onDrop,
    onOpen,
    setToken: (next: string) => (token = next),
    waits: () => [...timers.values()].map((t) => t.ms),
    async runTimer() {
      const [id, timer] = [...timers.entries()][0];
      timers.delete(id);
      timer.run();
      await settle();
    },
    async wake() {
      for (const listener of [...wakeListeners]) listener();
      await settle();
    },
    wakeListenerCount: () => wakeListeners.size,
    settle,
  };
}

describe('notification stream reconnection', () => {
  it('reopens a dropped stream with growing waits and a fresh token, and starts over after an opening', async () => {
    const h = harness();
    const onNotification = vi.fn();
    h.adapter.subscribe!({ onNotification, onUnread: () => {} });
    await h.settle();
    expect(h.sources).toHaveLength(1);
    expect(h.sources[0].url).toBe('http://backend.test/api/v1/notifications/stream?access_token=tok-1');

    const waits: number[] = [];
    for (let i = 0; i < 3; i += 1) {
      h.sources.at(-1)!.onerror!(new Event('error'));
      expect(h.sources.at(-1)!.closed).toBe(true);
      waits.push(...h.waits());
      await h.runTimer();
    }
    expect(waits).toEqual([1000, 2000, 4000]);
    expect(h.onDrop).toHaveBeenCalledTimes(3);

    h.setToken('tok-2');
    h.sources.at(-1)!.onerror!(new Event('error'));
    await h.runTimer();
    const reopened = h.sources.at(-1)!;
    expect(reopened.url).toBe('http://backend.test/api/v1/notifications/stream?access_token=tok-2');
    reopened.onopen!(new Event('open'));
    expect(h.onOpen).toHaveBeenCalledTimes(1);
    reopened.onmessage!(new MessageEvent('message', { data: JSON.stringify({ kind: 'notification', payload: { id: 'n1' } }) }));
    expect(onNotification).toHaveBeenCalledWith({ id: 'n1' });

    reopened.onerror!(new Event('error'));
    expect(h.waits()).toEqual([1000]);
  });

  it('reopens at once when woken while waiting, and not when the stream is up', async () => {
    const h = harness();
    h.adapter.subscribe!({ onNotification: () => {}, onUnread: () => {} });
    await h.settle();
    await h.wake();
    expect(h.sources).toHaveLength(1);

    h.sources[0].onerror!(new Event('error'));
    expect(h.waits()).toEqual([1000]);
    await h.wake();
    expect(h.sources).toHaveLength(2);
    expect(h.waits()).toEqual([]);
  });

  it('stops for good when the caller closes it', async () => {
    const h = harness();
    const close = h.adapter.subscribe!({ onNotification: () => {}, onUnread: () => {} });
    await h.settle();
    h.sources[0].onerror!(new Event('error'));
    close();
    expect(h.waits()).toEqual([]);
    expect(h.wakeListenerCount()).toBe(0);
    await h.wake();
    expect(h.sources).toHaveLength(1);
  });
});
