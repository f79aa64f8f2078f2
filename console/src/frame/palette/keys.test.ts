import { describe, expect, it } from 'vitest';
import { IDLE, isTypingTarget, readKey, SEQUENCE_WINDOW_MS, type KeyPress, type ShortcutCommand, type ShortcutState } from './keys';

type Press = Omit<KeyPress, 'at'> & { at?: number };

/** Feeds presses in order (one millisecond apart unless given) and collects the commands. */
function play(presses: Press[]): { commands: (ShortcutCommand | null)[]; handled: boolean[]; state: ShortcutState } {
  let state = IDLE;
  const commands: (ShortcutCommand | null)[] = [];
  const handled: boolean[] = [];
  presses.forEach((press, index) => {
    const result = readKey(state, { at: index, ...press });
    state = result.state;
    commands.push(result.command);
    handled.push(result.handled);
  });
  return { commands, handled, state };
}

const keys = (...names: string[]): Press[] => names.map((key) => ({ key }));

describe('shortcut sequences', () => {
  it.each<[string, Press[], (ShortcutCommand | null)[]]>([
    ['g h goes home', keys('g', 'h'), [null, { kind: 'go', path: '/' }]],
    ['g r goes to the report', keys('g', 'r'), [null, { kind: 'go', path: '/report' }]],
    ['g w goes to withdrawals', keys('g', 'w'), [null, { kind: 'go', path: '/withdrawal' }]],
    ['g g r: a repeated g still waits', keys('g', 'g', 'r'), [null, null, { kind: 'go', path: '/report' }]],
    ['g then an unknown letter ends the sequence', keys('g', 'x', 'r'), [null, null, { kind: 'reload' }]],
    ['r alone reloads', keys('r'), [{ kind: 'reload' }]],
    ['/ focuses the filter', keys('/'), [{ kind: 'filter' }]],
    ['? opens the sheet (Shift is only how it is typed)', keys('Shift', '?'), [null, { kind: 'help' }]],
    ['g, Shift, ? : Shift keeps the sequence, ? is no go letter', keys('g', 'Shift', '?'), [null, null, null]],
    ['h without g does nothing', keys('h'), [null]],
    ['Ctrl+K opens the palette', [{ key: 'k', ctrlKey: true }], [{ kind: 'palette' }]],
    ['Ctrl+K from inside a field too', [{ key: 'k', ctrlKey: true, typing: true }], [{ kind: 'palette' }]],
    ['Ctrl+K (caps lock) too', [{ key: 'K', ctrlKey: true }], [{ kind: 'palette' }]],
    ['⌘K on macOS', [{ key: 'k', metaKey: true, mac: true }], [{ kind: 'palette' }]],
    ['Ctrl+K on macOS is not the chord', [{ key: 'k', ctrlKey: true, mac: true }], [null]],
    ['⌘K elsewhere is not the chord', [{ key: 'k', metaKey: true }], [null]],
    ['Ctrl+Alt+K is not the chord', [{ key: 'k', ctrlKey: true, altKey: true }], [null]],
    ['Ctrl+K again while the palette is open (to close it)', [{ key: 'k', ctrlKey: true, dialog: 'ours' }], [{ kind: 'palette' }]],
    ['Ctrl+K over another dialog does nothing', [{ key: 'k', ctrlKey: true, dialog: 'other' }], [null]],
    ['Ctrl+R stays the web view’s', [{ key: 'r', ctrlKey: true }], [null]],
    ['Alt+g, r: no sequence', [{ key: 'g', altKey: true }, { key: 'r', metaKey: true }], [null, null]],
    ['typing g r into a field', [{ key: 'g', typing: true }, { key: 'r', typing: true }], [null, null]],
    ['keys while a dialog is open', [{ key: '?', dialog: 'ours' }, { key: 'r', dialog: 'other' }], [null, null]],
    ['a composing input method', [{ key: 'g', isComposing: true }, { key: 'r', isComposing: true }], [null, null]],
  ])('%s', (_name, presses, expected) => {
    expect(play(presses).commands).toEqual(expected);
  });

  it('lets a g wait only so long for its letter', () => {
    const late = play([{ key: 'g', at: 1000 }, { key: 'r', at: 1000 + SEQUENCE_WINDOW_MS + 1 }]);
    expect(late.commands).toEqual([null, { kind: 'reload' }]);
    const inTime = play([{ key: 'g', at: 1000 }, { key: 'r', at: 1000 + SEQUENCE_WINDOW_MS }]);
    expect(inTime.commands).toEqual([null, { kind: 'go', path: '/report' }]);
  });

  it('takes only the keys it uses from the page', () => {
    expect(play(keys('g', 'r', 'x', 'Enter')).handled).toEqual([true, true, false, false]);
    expect(play([{ key: 'r', typing: true }]).handled).toEqual([false]);
  });

  it('leaves no sequence waiting after a field took the key', () => {
    expect(play([{ key: 'g' }, { key: 'a', typing: true }, { key: 'r' }]).commands).toEqual([null, null, { kind: 'reload' }]);
  });
});

describe('typing targets', () => {
  it.each([
    ['<input>', true],
    ['<input type="search">', true],
    ['<input type="number">', true],
    ['<input type="checkbox">', false],
    ['<input type="button">', false],
    ['<textarea></textarea>', true],
    ['<select></select>', true],
    ['<div contenteditable="true"><span>x</span></div>', true],
    ['<div role="combobox"></div>', true],
    ['<button>x</button>', false],
    ['<a href="#">x</a>', false],
  ])('%s -> %s', (html, typing) => {
    const host = document.createElement('div');
    host.innerHTML = html;
    const element = host.querySelector('span') ?? host.firstElementChild;
    expect(isTypingTarget(element)).toBe(typing);
  });

  it('is false for no target or the window', () => {
    expect(isTypingTarget(null)).toBe(false);
    expect(isTypingTarget(window)).toBe(false);
  });
});
