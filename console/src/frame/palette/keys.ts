/**
 * The console's keyboard shortcuts as a pure reader of key presses: the frame
 * feeds it every keydown and acts on the command it answers. Single keys never
 * fire while the user types into a field, while a dialog is open, or with
 * Ctrl, Alt or Meta held, so the web view's own shortcuts (Ctrl+R, Ctrl+F, …)
 * and the system's stay untouched; the palette's Ctrl+K (⌘K on macOS) is the
 * one chord, and it works from inside a field too.
 */

/** "g" then one of these letters goes to the page. */
export const GO_TARGETS: readonly { letter: string; path: string }[] = [
  { letter: 'h', path: '/' },
  { letter: 'r', path: '/report' },
  { letter: 'w', path: '/withdrawal' },
  { letter: 's', path: '/settlements' },
  { letter: 'a', path: '/media-apps' },
  { letter: 'p', path: '/ad-spaces' },
  { letter: 'u', path: '/ad-units' },
  { letter: 'n', path: '/networks' },
  { letter: 'm', path: '/mediation' },
  { letter: 'd', path: '/downline' },
  { letter: 'c', path: '/campaigns' },
  { letter: 'l', path: '/alerts' },
  { letter: 'k', path: '/open-api' },
  { letter: 't', path: '/audit-trail' },
];

/** How long a "g" waits for its letter. */
export const SEQUENCE_WINDOW_MS = 1500;

export type ShortcutCommand =
  | { kind: 'palette' }
  | { kind: 'go'; path: string }
  | { kind: 'filter' }
  | { kind: 'reload' }
  | { kind: 'help' };

export interface KeyPress {
  key: string;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
  /** Inside an input method composition. */
  isComposing?: boolean;
  /** The focus is in a text field, text area, select or editable element. */
  typing?: boolean;
  /** A dialog is open: the console's own palette or sheet, or any other. */
  dialog?: 'none' | 'ours' | 'other';
  /** macOS: the palette chord is ⌘K rather than Ctrl+K. */
  mac?: boolean;
  /** When the key was pressed (milliseconds). */
  at: number;
}

export interface ShortcutState {
  /** When a "g" started a sequence; null when none waits. */
  goSince: number | null;
}

export const IDLE: ShortcutState = { goSince: null };

export interface KeyResult {
  state: ShortcutState;
  command: ShortcutCommand | null;
  /** The key was taken by a shortcut: the page should not see it. */
  handled: boolean;
}

function paletteChord(press: KeyPress): boolean {
  if (press.altKey || press.key.toLowerCase() !== 'k') return false;
  return press.mac ? Boolean(press.metaKey) && !press.ctrlKey : Boolean(press.ctrlKey) && !press.metaKey;
}

export function readKey(state: ShortcutState, press: KeyPress): KeyResult {
  const none: KeyResult = { state: IDLE, command: null, handled: false };
  if (press.isComposing) return { ...none, state };
  const dialog = press.dialog ?? 'none';
  if (paletteChord(press)) {
    return dialog === 'other' ? none : { state: IDLE, command: { kind: 'palette' }, handled: true };
  }
  if (press.ctrlKey || press.altKey || press.metaKey || press.typing || dialog !== 'none') return none;
  // Shift alone only chooses the character ("?"); the key names it.
  if (press.key === 'Shift') return { ...none, state };

  const waiting = state.goSince !== null && press.at - state.goSince <= SEQUENCE_WINDOW_MS;
  if (waiting) {
    const target = GO_TARGETS.find((item) => item.letter === press.key);
    if (target) return { state: IDLE, command: { kind: 'go', path: target.path }, handled: true };
    if (press.key !== 'g') return none;
  }
  switch (press.key) {
    case 'g':
      return { state: { goSince: press.at }, command: null, handled: true };
    case '/':
      return { state: IDLE, command: { kind: 'filter' }, handled: true };
    case 'r':
      return { state: IDLE, command: { kind: 'reload' }, handled: true };
    case '?':
      return { state: IDLE, command: { kind: 'help' }, handled: true };
    default:
      return none;
  }
}

/** Whether the focus is where typed keys are text. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== 'function') return false;
  const element = target as HTMLElement;
  if (element.isContentEditable) return true;
  if (element.closest('[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]')) return true;
  const tag = element.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return element.getAttribute('role') === 'textbox' || element.getAttribute('role') === 'combobox';
  const type = ((element as HTMLInputElement).type || 'text').toLowerCase();
  return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(type);
}
