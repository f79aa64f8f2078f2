/**
 * The frame's keyboard layer: reads every key press through the shortcut
 * reader and mounts the palette or the shortcut sheet, whose code is a chunk
 * of its own fetched on first use. The frame loads this module itself lazily,
 * right after it renders, so the frame's own chunk carries none of it.
 */
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { SearchClient } from '../../api/search';
import { linkItems, type NavGroup } from '../navigation';
import { IDLE, isTypingTarget, readKey, type ShortcutCommand } from './keys';
import type { PalettePage } from './matching';

const PaletteLayer = lazy(() => import('./PaletteLayer'));

export type PaletteMode = 'palette' | 'help';

export interface PaletteHostProps {
  /** The rail's navigation as the user sees it (already filtered by scope). */
  navigation: readonly NavGroup[];
  /** The rail's label for a navigation key. */
  label: (key: string) => string;
  navigate: (path: string) => void;
  /** The object search; the console's own backend when absent. */
  search?: SearchClient;
}

const FILTER_WORDS = /筛选|搜索|过滤|filter|search/i;

function describesFilter(field: HTMLInputElement): boolean {
  const labels = [...(field.labels ?? [])].map((label) => label.textContent ?? '');
  return [field.placeholder, field.getAttribute('aria-label') ?? '', ...labels].some((text) => FILTER_WORDS.test(text));
}

/**
 * The page body's filter field: one marked `data-page-filter`, else a search
 * field, else the first text field that calls itself a filter. A form's first
 * field is no filter, so a page without one gets nothing focused.
 */
export function pageFilterField(root: ParentNode = document): HTMLElement | null {
  const marked = root.querySelector<HTMLElement>('main [data-page-filter]');
  if (marked) return marked.matches('input, textarea, select') ? marked : (marked.querySelector<HTMLElement>('input, textarea, select') ?? marked);
  const usable = (field: HTMLInputElement) => !field.disabled && !field.readOnly;
  const search = [...root.querySelectorAll<HTMLInputElement>('main input[type="search"]')].find(usable);
  if (search) return search;
  const fields = root.querySelectorAll<HTMLInputElement>('main input[type="text"], main input:not([type])');
  return [...fields].find((field) => usable(field) && describesFilter(field)) ?? null;
}

/** Presses each data panel's own refresh button on the page, as a user would. */
export function reloadPageData(root: ParentNode = document): number {
  let pressed = 0;
  for (const panel of root.querySelectorAll('main [data-page-visual="data-panel"]')) {
    const button = panel.querySelector<HTMLButtonElement>('button[aria-label^="刷新"]');
    if (button && !button.disabled) {
      button.click();
      pressed += 1;
    }
  }
  return pressed;
}

function isMac(): boolean {
  const platform = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData?.platform ?? navigator.platform ?? '';
  return /mac/i.test(platform);
}

/** An open modal dialog that is not the palette's own. */
function otherDialogOpen(): boolean {
  return [...document.querySelectorAll('[role="dialog"], [role="alertdialog"], dialog[open]')].some(
    (element) => !element.closest('[data-palette-layer]'),
  );
}

/** The pages of the rail, in its order: the palette and the "g" keys reach exactly these. */
export function palettePages(navigation: readonly NavGroup[], label: (key: string) => string): PalettePage[] {
  return navigation.flatMap((group) =>
    linkItems(group).map((item) => ({
      path: item.path,
      title: label(item.labelKey),
      key: item.labelKey.slice(item.labelKey.lastIndexOf('.') + 1),
      group: label(group.labelKey),
    })),
  );
}

export default function PaletteHost({ navigation, label, navigate, search }: PaletteHostProps) {
  const pages = useMemo(() => palettePages(navigation, label), [navigation, label]);
  const [mode, setMode] = useState<PaletteMode | null>(null);
  const modeRef = useRef(mode);
  modeRef.current = mode;
  const pagesRef = useRef(pages);
  pagesRef.current = pages;
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  const state = useRef(IDLE);

  const run = useCallback((command: ShortcutCommand) => {
    switch (command.kind) {
      case 'palette':
        setMode((current) => (current === 'palette' ? null : 'palette'));
        return;
      case 'help':
        setMode('help');
        return;
      case 'go':
        // only where the rail would go: a page the user cannot see is no target
        if (pagesRef.current.some((page) => page.path === command.path)) navigateRef.current(command.path);
        return;
      case 'filter':
        pageFilterField()?.focus();
        return;
      case 'reload':
        reloadPageData();
        return;
    }
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const dialog = modeRef.current !== null ? 'ours' : otherDialogOpen() ? 'other' : 'none';
      const result = readKey(state.current, {
        key: event.key,
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        metaKey: event.metaKey,
        isComposing: event.isComposing,
        typing: isTypingTarget(event.target),
        dialog,
        mac: isMac(),
        at: event.timeStamp || Date.now(),
      });
      state.current = result.state;
      if (result.handled) event.preventDefault();
      if (result.command) run(result.command);
    };
    window.addEventListener('keydown', onKey);
    // marks that the shortcuts listen (the keyboard layer arrives after the frame)
    document.documentElement.dataset.shortcuts = 'ready';
    return () => {
      window.removeEventListener('keydown', onKey);
      delete document.documentElement.dataset.shortcuts;
    };
  }, [run]);

  const close = useCallback(() => setMode(null), []);

  return mode ? (
    <Suspense fallback={null}>
      <PaletteLayer mode={mode} onClose={close} pages={pages} navigate={navigate} search={search} />
    </Suspense>
  ) : null;
}
