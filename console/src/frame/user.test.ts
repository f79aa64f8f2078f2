import { describe, expect, it } from 'vitest';
import { popoverPlacement } from './geometry';
import { userDisplayName, userInitial } from './user';

describe('user name', () => {
  it.each([
    [{ displayName: 'Ada' }, { username: 'u1' }, 'Ada'],
    [{ displayName: '  ' }, { username: 'u1' }, 'u1'],
    [{ email: 'li.wei@example.com' }, { username: '' }, 'li.wei'],
    [null, { email: 'ops@example.com' }, 'ops'],
    [{ email: '@nothing' }, null, '用户'],
    [undefined, undefined, '用户'],
  ])('%j / %j -> %s', (record, user, name) => {
    expect(userDisplayName(record, user)).toBe(name);
  });

  it.each([
    ['ada', 'A'],
    ['王伟', '王'],
    ['😀x', '😀'],
    ['', '用'],
  ])('initial of %j is %s', (name, initial) => {
    expect(userInitial(name)).toBe(initial);
  });
});

describe('popover placement', () => {
  it.each([
    [{ top: 100, bottom: 160 }, 800, { left: 78, top: 100 }],
    [{ top: 2, bottom: 40 }, 800, { left: 78, top: 8 }],
    [{ top: 600, bottom: 660 }, 800, { left: 78, bottom: 140 }],
    [{ top: 770, bottom: 798 }, 800, { left: 78, bottom: 8 }],
  ])('button %j in a %d px window -> %j', (button, height, placement) => {
    expect(popoverPlacement(button, height)).toEqual(placement);
  });
});
