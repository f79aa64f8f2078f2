/**
 * The console's one connectivity state, fed by the transport. While offline
 * it keeps checking whether the backend is back, waiting longer after each
 * failed check (see `backoffDelay`); when a check or any other request is
 * answered again it tells its recovery listeners, which reload what they show.
 * Nothing here is stored anywhere: a reload of the page starts online.
 */
import {
  backoffDelay,
  INITIAL_CONNECTIVITY,
  nextConnectivity,
  type ConnectivityEvent,
  type ConnectivityState,
} from './model';

export interface ConnectivityClock {
  now(): number;
  schedule(run: () => void, ms: number): unknown;
  cancel(handle: unknown): void;
}

const realClock: ConnectivityClock = {
  now: () => Date.now(),
  schedule: (run, ms) => setTimeout(run, ms),
  cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** A cheap request to the backend; it settles either way, and the transport reports its outcome. */
export type ReachabilityProbe = () => Promise<unknown>;

export interface ConnectivityMonitor {
  getState(): ConnectivityState;
  subscribe(listener: () => void): () => void;
  /** Called once each time the console goes from offline back to online. */
  onRecovered(listener: () => void): () => void;
  /** The backend answered a request with this HTTP status. */
  answered(status: number): void;
  /** A request got no answer. */
  unreachable(): void;
  /**
   * Something hinted that reachability changed (the live stream dropped, or
   * opened again while offline): check now instead of at the next scheduled time.
   */
  check(): void;
  setProbe(probe: ReachabilityProbe | null): void;
}

export function createConnectivityMonitor(clock: ConnectivityClock = realClock): ConnectivityMonitor {
  let state = INITIAL_CONNECTIVITY;
  let probe: ReachabilityProbe | null = null;
  let timer: unknown = null;
  let probing = false;
  const listeners = new Set<() => void>();
  const recoveryListeners = new Set<() => void>();

  function dispatch(event: ConnectivityEvent) {
    const before = state;
    state = nextConnectivity(state, event);
    if (state === before) return;
    for (const listener of [...listeners]) listener();
    if (before.status === 'offline' && state.status === 'online') {
      if (timer !== null) {
        clock.cancel(timer);
        timer = null;
      }
      for (const listener of [...recoveryListeners]) listener();
    } else if (state.status === 'offline') {
      scheduleProbe();
    }
  }

  function scheduleProbe() {
    if (state.status !== 'offline' || timer !== null || probing || !probe) return;
    timer = clock.schedule(() => {
      timer = null;
      void runProbe();
    }, backoffDelay(state.failedProbes));
  }

  async function runProbe() {
    if (!probe || probing) return;
    probing = true;
    try {
      await probe();
    } catch {
      // the transport has already reported what happened
    } finally {
      probing = false;
    }
    if (state.status === 'offline') dispatch({ type: 'probe-failed' });
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    onRecovered(listener) {
      recoveryListeners.add(listener);
      return () => recoveryListeners.delete(listener);
    },
    answered(status) {
      dispatch({ type: 'answered', ok: status >= 200 && status < 300, at: clock.now() });
    },
    unreachable() {
      dispatch({ type: 'unreachable', at: clock.now() });
    },
    check() {
      if (probing) return;
      if (timer !== null) {
        clock.cancel(timer);
        timer = null;
      }
      void runProbe();
    },
    setProbe(next) {
      probe = next;
      scheduleProbe();
    },
  };
}

/** The console's monitor; the transport of every page reports to it. */
export const connectivity: ConnectivityMonitor = createConnectivityMonitor();
