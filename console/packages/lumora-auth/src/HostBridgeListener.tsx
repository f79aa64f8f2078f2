import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { useAuth } from './AuthProvider';
import { callHost, listenHost, type HostEvent } from './hostCalls';
import { exchangeLauncherHandoff } from './session';

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string' && item !== '') : [];
}

export interface HostBridgeListenerProps {
  /** API base address for the hand-off exchange (the build-time default when absent). */
  apiBase?: string;
}

/**
 * Turns the host's pending SSO results and launcher hand-offs into navigation
 * and sign-ins.  The host's queues are the single source of items: an event
 * only says "something arrived" and triggers a take, so every item is handed
 * out by the host exactly once and nothing is replayed after a reload, a user
 * change or a sign-out.
 */
export function HostBridgeListener({ apiBase }: HostBridgeListenerProps) {
  const { sync } = useAuth();
  const navigate = useNavigate();
  const syncRef = useRef(sync);
  const navigateRef = useRef(navigate);
  syncRef.current = sync;
  navigateRef.current = navigate;

  useEffect(() => {
    let mounted = true;
    const stops: Array<() => void> = [];
    let ticketChain: Promise<void> = Promise.resolve();
    const ignore = () => undefined;

    const handleTicket = (ticket: string) => {
      ticketChain = ticketChain
        .then(async () => {
          if (!ticket || !mounted) return;
          const signedIn = await exchangeLauncherHandoff(ticket, apiBase ? { apiBase } : {});
          if (signedIn && mounted) {
            syncRef.current();
            navigateRef.current('/', { replace: true });
          }
        })
        .catch(ignore);
    };

    const drainHandoffs = async () => {
      const tickets = strings(await callHost('take_pending_launcher_handoffs'));
      if (mounted) tickets.forEach(handleTicket);
    };

    const drainSsoResults = async (trigger?: HostEvent) => {
      const queries = strings(await callHost('take_pending_sso_results'));
      if (!mounted) return;
      for (const query of queries) navigateRef.current(`/sso/result?${query}`);
      // An empty result is announced but never queued: show the result page without a query.
      if (queries.length === 0 && trigger && (trigger.payload === '' || trigger.payload == null)) {
        navigateRef.current('/sso/result');
      }
    };

    const keep = (stop: () => void) => {
      if (mounted) stops.push(stop);
      else stop();
    };
    // Any event is a reason to look at both queues: an item is processed from what a take returns, never from the payload.
    listenHost('launcher-handoff', () => {
      drainHandoffs().catch(ignore);
      drainSsoResults().catch(ignore);
    })
      .then(keep)
      .catch(ignore);
    listenHost('sso-result', (event) => {
      drainHandoffs().catch(ignore);
      drainSsoResults(event).catch(ignore);
    })
      .then(keep)
      .catch(ignore);
    // Taking hands items out for good, so take only once this mount is going to stay: a mount that is
    // undone in the same turn (a development double mount) takes nothing and loses nothing.
    const initialTake = setTimeout(() => {
      drainHandoffs().catch(ignore);
      drainSsoResults().catch(ignore);
    }, 0);

    return () => {
      mounted = false;
      clearTimeout(initialTake);
      for (const stop of stops.splice(0)) stop();
    };
  }, [apiBase]);

  return null;
}
