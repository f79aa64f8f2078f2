/**
 * Whether the backend can be reached, as the transport has seen it. Any HTTP
 * answer, errors included, proves the backend is there: only a request that
 * got no answer at all (refused connection, dropped network, time-out) makes
 * the console offline. A 5xx stays an error of that request and a 401 still
 * signs out the way it always did.
 */

export type ConnectivityStatus = 'online' | 'offline';

export interface ConnectivityState {
  status: ConnectivityStatus;
  /** Epoch milliseconds of the last request answered with success; null before the first. */
  lastSuccessAt: number | null;
  /** Reachability checks that failed since the console went offline; sets the next wait. */
  failedProbes: number;
}

export type ConnectivityEvent =
  /** The backend answered; `ok` when the status was a success. */
  | { type: 'answered'; ok: boolean; at: number }
  /** A request got no answer. */
  | { type: 'unreachable'; at: number }
  /** A reachability check while offline got no answer. */
  | { type: 'probe-failed' };

export const INITIAL_CONNECTIVITY: ConnectivityState = { status: 'online', lastSuccessAt: null, failedProbes: 0 };

export const FIRST_RETRY_MS = 1000;
export const MAX_RETRY_MS = 30_000;

/** The wait before reachability check number `failed + 1`: 1 s, 2 s, 4 s … never above 30 s. */
export function backoffDelay(failed: number): number {
  const steps = Math.max(0, Math.floor(failed));
  // 2^5 s already passes the cap; stop doubling there so huge counts stay finite.
  return Math.min(MAX_RETRY_MS, FIRST_RETRY_MS * 2 ** Math.min(steps, 5));
}

export function nextConnectivity(state: ConnectivityState, event: ConnectivityEvent): ConnectivityState {
  switch (event.type) {
    case 'answered':
      return {
        status: 'online',
        lastSuccessAt: event.ok ? event.at : state.lastSuccessAt,
        failedProbes: 0,
      };
    case 'unreachable':
      return state.status === 'offline' ? state : { ...state, status: 'offline', failedProbes: 0 };
    case 'probe-failed':
      return state.status === 'offline' ? { ...state, failedProbes: state.failedProbes + 1 } : state;
  }
}

/** "HH:mm" in local time. */
export function clockText(at: number): string {
  const date = new Date(at);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

export const OFFLINE_TEXT = '离线';
export const OFFLINE_WRITE_TEXT = '离线时无法保存';

/** The stale-data mark: "离线 · 数据截至 HH:mm", or without a time when nothing has loaded yet. */
export function offlineLabel(lastSuccessAt: number | null): string {
  return lastSuccessAt === null ? `${OFFLINE_TEXT} · 尚无已加载的数据` : `${OFFLINE_TEXT} · 数据截至 ${clockText(lastSuccessAt)}`;
}
