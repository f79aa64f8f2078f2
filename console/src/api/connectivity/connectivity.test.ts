import { afterEach, describe, expect, it, vi } from 'vitest';
import { BackendUnreachableError, createHttp, isBackendUnreachable, MonetizationApiError, PROBE_PATH, type FetchLike } from '../http';
import {
  backoffDelay,
  INITIAL_CONNECTIVITY,
  nextConnectivity,
  offlineLabel,
  type ConnectivityEvent,
  type ConnectivityState,
} from './model';
import { createConnectivityMonitor, type ConnectivityClock } from './monitor';

/** A clock whose timers run only when the test moves time on. */
function fakeClock(start = Date.UTC(2026, 0, 5, 1, 2)) {
  let now = start;
  let nextId = 1;
  const timers = new Map<number, { at: number; run: () => void }>();
  const clock: ConnectivityClock = {
    now: () => now,
    schedule: (run, ms) => {
      const id = nextId++;
      timers.set(id, { at: now + ms, run });
      return id;
    },
    cancel: (handle) => void timers.delete(handle as number),
  };
  return {
    clock,
    /** Waits still to run, in milliseconds from now. */
    pending: () => [...timers.values()].map((t) => t.at - now),
    /** Moves to the earliest timer and runs it. */
    async runNext() {
      const [id, timer] = [...timers.entries()].sort((a, b) => a[1].at - b[1].at)[0];
      timers.delete(id);
      now = timer.at;
      timer.run();
      // let the probe's request settle (reading a body takes a turn of the event loop)
      await new Promise((resolve) => setTimeout(resolve, 0));
    },
  };
}

const T = 1_000_000;
const offline = (over: Partial<ConnectivityState> = {}): ConnectivityState => ({ status: 'offline', lastSuccessAt: T, failedProbes: 0, ...over });
const online = (over: Partial<ConnectivityState> = {}): ConnectivityState => ({ status: 'online', lastSuccessAt: T, failedProbes: 0, ...over });

describe('connectivity state', () => {
  const cases: Array<[string, ConnectivityState, ConnectivityEvent, ConnectivityState]> = [
    ['a success notes its time', online(), { type: 'answered', ok: true, at: T + 5 }, online({ lastSuccessAt: T + 5 })],
    ['no answer goes offline, keeping the last success', online(), { type: 'unreachable', at: T + 5 }, offline()],
    ['a 5xx or a 401 is an answer: online, last success unchanged', online(), { type: 'answered', ok: false, at: T + 5 }, online()],
    ['an error answer while offline is a recovery', offline({ failedProbes: 3 }), { type: 'answered', ok: false, at: T + 9 }, online()],
    ['a success while offline recovers and resets the backoff', offline({ failedProbes: 3 }), { type: 'answered', ok: true, at: T + 9 }, online({ lastSuccessAt: T + 9 })],
    ['a failed check counts while offline', offline({ failedProbes: 2 }), { type: 'probe-failed' }, offline({ failedProbes: 3 })],
    ['a failed check does nothing while online', online(), { type: 'probe-failed' }, online()],
    ['more unanswered requests keep the backoff where it is', offline({ failedProbes: 2 }), { type: 'unreachable', at: T + 9 }, offline({ failedProbes: 2 })],
  ];
  it.each(cases)('%s', (_name, before, event, after) => {
    expect(nextConnectivity(before, event)).toEqual(after);
  });

  it('starts online with nothing loaded', () => {
    expect(INITIAL_CONNECTIVITY).toEqual({ status: 'online', lastSuccessAt: null, failedProbes: 0 });
  });

  it.each([
    [0, 1000],
    [1, 2000],
    [2, 4000],
    [4, 16_000],
    [5, 30_000],
    [6, 30_000],
    [1000, 30_000],
  ])('waits %i failed checks → %i ms', (failed, ms) => {
    expect(backoffDelay(failed)).toBe(ms);
  });

  it('labels stale data with the local clock time of the last success', () => {
    expect(offlineLabel(new Date(2026, 0, 5, 9, 7).getTime())).toBe('离线 · 数据截至 09:07');
    expect(offlineLabel(null)).toBe('离线 · 尚无已加载的数据');
  });
});

describe('connectivity monitor', () => {
  it('checks with growing waits while offline and tells listeners once when the backend answers again', async () => {
    const time = fakeClock();
    const monitor = createConnectivityMonitor(time.clock);
    let up = false;
    const probe = vi.fn(async () => (up ? monitor.answered(200) : monitor.unreachable()));
    monitor.setProbe(probe);
    const recovered = vi.fn();
    monitor.onRecovered(recovered);

    monitor.answered(200);
    expect(time.pending()).toEqual([]);
    monitor.unreachable();
    expect(monitor.getState().status).toBe('offline');

    const waits: number[] = [];
    for (let i = 0; i < 7; i += 1) {
      waits.push(time.pending()[0]);
      await time.runNext();
    }
    expect(waits).toEqual([1000, 2000, 4000, 8000, 16_000, 30_000, 30_000]);
    expect(probe).toHaveBeenCalledTimes(7);
    expect(recovered).not.toHaveBeenCalled();

    up = true;
    await time.runNext();
    expect(monitor.getState().status).toBe('online');
    expect(recovered).toHaveBeenCalledTimes(1);
    expect(time.pending()).toEqual([]);
  });

  it('recovers at once when any request is answered, and then stops checking', () => {
    const time = fakeClock();
    const monitor = createConnectivityMonitor(time.clock);
    monitor.setProbe(async () => undefined);
    const recovered = vi.fn();
    monitor.onRecovered(recovered);
    monitor.unreachable();
    expect(time.pending()).toEqual([1000]);
    monitor.answered(503);
    expect(recovered).toHaveBeenCalledTimes(1);
    expect(time.pending()).toEqual([]);
    monitor.answered(200);
    expect(recovered).toHaveBeenCalledTimes(1);
  });

  it('check() probes at once instead of waiting for the scheduled time', async () => {
    const time = fakeClock();
    const monitor = createConnectivityMonitor(time.clock);
    const probe = vi.fn(async () => monitor.unreachable());
    monitor.setProbe(probe);
    monitor.check();
    await Promise.resolve();
    await Promise.resolve();
    expect(probe).toHaveBeenCalledTimes(1);
    expect(monitor.getState().status).toBe('offline');
    // that check counted: the next one waits the second step
    expect(time.pending()).toEqual([2000]);
    probe.mockImplementation(async () => monitor.answered(200));
    monitor.check();
    await Promise.resolve();
    expect(monitor.getState().status).toBe('online');
    expect(time.pending()).toEqual([]);
  });
});

describe('the transport reports what it saw', () => {
  afterEach(() => vi.useRealTimers());

  const answer = (status: number, body = '') => (async () => new Response(body === '' ? null : body, { status })) as FetchLike;

  function setup(fetch: FetchLike, timeoutMs?: number) {
    const time = fakeClock();
    const monitor = createConnectivityMonitor(time.clock);
    const http = createHttp({ apiBase: 'http://backend.test/api/v1', fetch, connectivity: monitor, timeoutMs });
    return { monitor, http, time };
  }

  it('a refused connection rejects with fetch\'s own error, marked unreachable, and goes offline', async () => {
    const failure = new TypeError('Failed to fetch');
    const { monitor, http } = setup(() => Promise.reject(failure));
    const error = await http.get('/x').catch((e: unknown) => e);
    expect(error).toBe(failure);
    expect(isBackendUnreachable(error)).toBe(true);
    expect(monitor.getState().status).toBe('offline');
  });

  it.each([
    [500, '{"message":"boom"}', 'boom'],
    [401, '{"message":"token expired"}', 'token expired'],
  ])('a %i is an error of the request and the console stays online', async (status, body, message) => {
    const { monitor, http } = setup(answer(status, body));
    monitor.unreachable();
    const error = await http.get('/x').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(MonetizationApiError);
    expect(error).toMatchObject({ status, message });
    expect(isBackendUnreachable(error)).toBe(false);
    expect(monitor.getState()).toMatchObject({ status: 'online', lastSuccessAt: null });
  });

  it('errors other than a missing answer are not taken for one', async () => {
    const { monitor, http } = setup(() => Promise.reject(new Error('bad header')));
    const error = await http.get('/x').catch((e: unknown) => e);
    expect(isBackendUnreachable(error)).toBe(false);
    expect(monitor.getState().status).toBe('online');
  });

  it('gives up on a request that gets no answer within the time-out', async () => {
    vi.useFakeTimers();
    const hanging: FetchLike = (_url, init) =>
      new Promise((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))));
    const { monitor, http } = setup(hanging, 5000);
    const settled = http.get('/x').catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(4999);
    expect(monitor.getState().status).toBe('online');
    await vi.advanceTimersByTimeAsync(1);
    const error = await settled;
    expect(error).toBeInstanceOf(BackendUnreachableError);
    expect(isBackendUnreachable(error)).toBe(true);
    expect(monitor.getState().status).toBe('offline');
  });

  it('checks reachability with a cheap read of its own, with the bearer token', async () => {
    const seen: Array<[string, string | undefined]> = [];
    let up = false;
    const fetch: FetchLike = async (url, init) => {
      seen.push([url, (init?.headers as Record<string, string>).Authorization]);
      if (!up) throw new TypeError('Failed to fetch');
      return new Response('[]', { status: 200 });
    };
    const time = fakeClock();
    const monitor = createConnectivityMonitor(time.clock);
    const http = createHttp({ apiBase: 'http://backend.test/api/v1/', fetch, connectivity: monitor, getAccessToken: () => 'tok' });
    const recovered = vi.fn();
    monitor.onRecovered(recovered);
    await http.post('/monetization/withdrawals', { amount: '1' }).catch(() => undefined);
    up = true;
    await time.runNext();
    expect(seen[1]).toEqual([`http://backend.test/api/v1${PROBE_PATH}`, 'Bearer tok']);
    expect(recovered).toHaveBeenCalledTimes(1);
    expect(monitor.getState().lastSuccessAt).toBe(time.clock.now());
  });
});
