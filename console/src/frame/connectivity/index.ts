export {
  backoffDelay,
  clockText,
  FIRST_RETRY_MS,
  INITIAL_CONNECTIVITY,
  MAX_RETRY_MS,
  nextConnectivity,
  OFFLINE_TEXT,
  OFFLINE_WRITE_TEXT,
  offlineLabel,
  type ConnectivityEvent,
  type ConnectivityState,
  type ConnectivityStatus,
} from '../../api/connectivity/model';
export { connectivity, createConnectivityMonitor, type ConnectivityClock, type ConnectivityMonitor, type ReachabilityProbe } from '../../api/connectivity/monitor';
export { ConnectivityBadge, ConnectivityContext, useConnectivity, useConnectivityMonitor, useOnRecovered, useWriteBlock } from './react';
