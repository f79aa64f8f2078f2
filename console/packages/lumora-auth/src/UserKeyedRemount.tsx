import { Fragment, useSyncExternalStore, type ReactNode } from 'react';
import { onUserChanged } from './tokenStore';

let userGeneration = 0;
const subscribers = new Set<() => void>();

onUserChanged(() => {
  userGeneration += 1;
  for (const notify of [...subscribers]) notify();
});

function subscribe(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

const snapshot = () => userGeneration;

/** Mounts its children afresh whenever the signed-in user changes. */
export function UserKeyedRemount({ children }: { children?: ReactNode }) {
  const key = useSyncExternalStore(subscribe, snapshot, snapshot);
  return <Fragment key={key}>{children}</Fragment>;
}
