/**
 * The current page's main actions, offered by the palette. A page lists them
 * with `usePaletteActions`; running one does what the page's own button does.
 * There is one frame, so the list is one store for the whole console; a page
 * rendered alone (in a test) adds to it harmlessly and removes its entries
 * when it unmounts.
 */
import { useEffect, useRef, useSyncExternalStore } from 'react';

export interface PaletteAction {
  /** Unique within the page. */
  id: string;
  /** The Chinese label, as on the page's button. */
  label: string;
  /** An English key the palette finds it by too. */
  key?: string;
  run: () => void;
  /** Shown but not runnable (the page's button is disabled too). */
  disabled?: boolean;
}

export interface PaletteActionRegistry {
  /** Adds one page's list; answers the function that removes it. */
  add: (actions: () => readonly PaletteAction[]) => () => void;
  list: () => readonly PaletteAction[];
  subscribe: (listener: () => void) => () => void;
  /** Tells the listeners a listed action changed (label, disabled). */
  changed: () => void;
}

export function createPaletteActionRegistry(): PaletteActionRegistry {
  const sources = new Set<() => readonly PaletteAction[]>();
  const listeners = new Set<() => void>();
  let snapshot: readonly PaletteAction[] = [];
  const refresh = () => {
    snapshot = [...sources].flatMap((source) => source());
    listeners.forEach((listener) => listener());
  };
  return {
    add(source) {
      sources.add(source);
      refresh();
      return () => {
        sources.delete(source);
        refresh();
      };
    },
    list: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    changed: refresh,
  };
}

/** The console's one list of page actions. */
export const paletteActions: PaletteActionRegistry = createPaletteActionRegistry();

/**
 * Offers the page's actions to the palette while the calling component is
 * mounted. The newest `run` is called, so handing in fresh closures on every
 * render is fine.
 */
export function usePaletteActions(actions: readonly PaletteAction[]): void {
  const latest = useRef(actions);
  latest.current = actions;
  const signature = actions.map((action) => `${action.id}\u0000${action.label}\u0000${action.key ?? ''}\u0000${action.disabled ? 1 : 0}`).join('\u0001');
  useEffect(
    () =>
      paletteActions.add(() =>
        latest.current.map((action) => ({ ...action, run: () => latest.current.find((item) => item.id === action.id)?.run() })),
      ),
    [],
  );
  useEffect(() => {
    paletteActions.changed();
  }, [signature]);
}

/** The actions offered right now. */
export function usePaletteActionList(): readonly PaletteAction[] {
  return useSyncExternalStore(paletteActions.subscribe, paletteActions.list, paletteActions.list);
}
