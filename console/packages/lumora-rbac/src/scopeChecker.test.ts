import { describe, expect, it } from 'vitest';
import { createScopeChecker, meetsRequirement } from './scopeChecker';

describe('scope checker', () => {
  it('grants a check when any one listed scope is held', () => {
    const checker = createScopeChecker(['monetization:revenue:read', 'platform:monetization:read'], ['admin'], true);
    expect(checker.has('monetization:revenue:read')).toBe(true);
    expect(checker.has('monetization:revenue')).toBe(false);
    expect(checker.hasAny('x:y:z', 'platform:monetization:read')).toBe(true);
    expect(checker.hasAny(['x:y:z', 'platform:monetization:manage'])).toBe(false);
    expect(checker.hasAny()).toBe(false);
  });

  it('passes requirements without scopes', () => {
    expect(meetsRequirement(undefined, [])).toBe(true);
    expect(meetsRequirement([], [])).toBe(true);
    expect(meetsRequirement(['x:y:z'], ['a:b:c'])).toBe(false);
    expect(meetsRequirement(['x:y:z', 'a:b:c'], ['a:b:c'])).toBe(true);
  });

  it('asks a given scope test only for real requirements', () => {
    const asked: Array<readonly string[]> = [];
    const test = (required: readonly string[]) => {
      asked.push(required);
      return required.includes('a:b:c');
    };
    expect(meetsRequirement([], test)).toBe(true);
    expect(meetsRequirement(['a:b:c'], test)).toBe(true);
    expect(meetsRequirement(['x:y:z'], test)).toBe(false);
    expect(asked).toEqual([['a:b:c'], ['x:y:z']]);
  });
});
