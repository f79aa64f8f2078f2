import { WifiOff } from 'lucide-react';
import { createContext, useContext, useEffect, useRef, useSyncExternalStore } from 'react';
import { offlineLabel, OFFLINE_WRITE_TEXT, type ConnectivityState } from '../../api/connectivity/model';
import { connectivity, type ConnectivityMonitor } from '../../api/connectivity/monitor';

/** The monitor the components below read; the console's own unless a test provides another. */
export const ConnectivityContext = createContext<ConnectivityMonitor>(connectivity);

export function useConnectivityMonitor(): ConnectivityMonitor {
  return useContext(ConnectivityContext);
}

export function useConnectivity(): ConnectivityState {
  const monitor = useConnectivityMonitor();
  return useSyncExternalStore(monitor.subscribe, monitor.getState, monitor.getState);
}

/** Why changes cannot be sent now, or null when they can. */
export function useWriteBlock(): string | null {
  return useConnectivity().status === 'offline' ? OFFLINE_WRITE_TEXT : null;
}

/** Calls `onRecovered` each time the backend answers again after being unreachable. */
export function useOnRecovered(onRecovered: () => void): void {
  const monitor = useConnectivityMonitor();
  const latest = useRef(onRecovered);
  latest.current = onRecovered;
  useEffect(() => monitor.onRecovered(() => latest.current()), [monitor]);
}

/**
 * The frame's offline mark. The live region is always there, so screen readers
 * hear the mark appear and go; it is empty while the backend answers. It is a
 * bare live region, not a second "status" beside the page's own progress line.
 */
export function ConnectivityBadge() {
  const state = useConnectivity();
  const offline = state.status === 'offline';
  return (
    <div aria-live="polite" aria-atomic="true" data-connectivity={state.status}>
      {offline ? (
        <div
          data-testid="offline-badge"
          title={`${OFFLINE_WRITE_TEXT}，连接恢复后自动刷新`}
          className="mb-4 inline-flex items-center gap-2 rounded-full border border-warning-200 bg-warning-50 px-3 py-1 text-small font-medium text-warning-700"
        >
          <WifiOff size={14} aria-hidden />
          <span>{offlineLabel(state.lastSuccessAt)}</span>
          <span className="font-normal">{OFFLINE_WRITE_TEXT}</span>
        </div>
      ) : null}
    </div>
  );
}
