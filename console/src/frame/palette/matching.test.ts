import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pinyin } from 'pinyin-pro';
import { describe, expect, it } from 'vitest';
import zhNav from '../../../public/locales/zh-CN/nav.json';
import { matchScore, rankEntries, type PalettePage } from './matching';
import { knownCharacters, pinyinInitials } from './pinyin';

/** The labels the pages hand to `usePaletteActions`, read from their source. */
function actionLabels(): string[] {
  const root = join(__dirname, '../../pages');
  const files = readdirSync(root, { recursive: true, encoding: 'utf8' }).filter((file) => /\.tsx?$/.test(file) && !file.includes('.test.'));
  return files.flatMap((file) => {
    const source = readFileSync(join(root, file), 'utf8');
    return [...source.matchAll(/usePaletteActions\(\[([^\]]*)\]/g)].flatMap((call) => [...call[1].matchAll(/label: '([^']+)'/g)].map((m) => m[1]));
  });
}

const ACTIONS = actionLabels();
const TITLES = [...Object.values(zhNav.groups), ...Object.values(zhNav.items), ...ACTIONS];

/** A full dictionary's initials, read in context, kept to letters and digits. */
function dictionaryInitials(text: string): string {
  return pinyin(text, { pattern: 'first', toneType: 'none', type: 'array' })
    .join('')
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '');
}

describe('pinyin initials of the page titles and actions', () => {
  it('finds the action labels it checks', () => {
    expect(ACTIONS).toEqual(expect.arrayContaining(['申请提现', '创建广告位']));
  });

  it('knows every Chinese character of the rail titles and action labels', () => {
    const known = new Set(knownCharacters());
    const missing = [...new Set(TITLES.join('').match(/\p{Script=Han}/gu) ?? [])].filter((character) => !known.has(character));
    expect(missing).toEqual([]);
  });

  it('agrees with a full dictionary on every title and every table entry', () => {
    expect(TITLES.map((title) => [title, pinyinInitials(title)])).toEqual(TITLES.map((title) => [title, dictionaryInitials(title)]));
    const wrong = knownCharacters().filter((character) => pinyinInitials(character) !== dictionaryInitials(character));
    expect(wrong).toEqual([]);
  });

  it('keeps letters and digits, drops the rest and unknown characters', () => {
    expect(pinyinInitials('AI 助手')).toBe('aizs');
    expect(pinyinInitials('Top10·报表!')).toBe('top10bb');
    expect(pinyinInitials('龘')).toBe('');
  });
});

const page = (path: string, key: keyof typeof zhNav.items, group: string): PalettePage => ({ path, title: zhNav.items[key], key, group });

const PAGES: PalettePage[] = [
  page('/', 'dashboard', '总览'),
  page('/report', 'report', '总览'),
  page('/ad-spaces', 'adSpaces', '供给变现'),
  page('/ad-units', 'adUnits', '供给变现'),
  page('/mediation', 'mediation', '供给变现'),
  page('/settlements', 'settlements', '财务结算'),
  page('/withdrawal', 'withdrawal', '财务结算'),
  page('/reconcile', 'reconcile', '财务结算'),
  page('/ai-copilot', 'aiCopilot', '平台运营'),
  page('/yield-proposals', 'yieldProposals', '平台运营'),
];

describe('ranking pages', () => {
  it.each([
    // query, the titles found in order
    ['', PAGES.map((p) => p.title)],
    ['报表', ['报表']],
    ['广告', ['广告管理', '广告位']],
    ['bb', ['报表']],
    ['BB', ['报表']],
    ['ggw', ['广告位']],
    ['gg', ['广告管理', '广告位']],
    ['tx', ['提现']],
    ['syyh', ['收益优化建议']],
    ['report', ['报表']],
    ['adunits', ['广告位']],
    ['ad-units', ['广告位']],
    ['ad', ['广告管理', '广告位']],
    ['AI', ['AI 助手']],
    ['收益', ['收益排序', '收益对账', '收益优化建议']],
    ['总览', ['首页', '报表']],
    ['zzz', []],
    ['提现审批', []],
  ])('%j finds %j', (query, titles) => {
    expect(rankEntries(query, PAGES).map((p) => p.title)).toEqual(titles);
  });

  it('puts a title hit before an initials hit before a key hit', () => {
    const entries = [
      { title: 'Settings', key: 'x' },
      { title: '授权设置', key: 'y' },
      { title: '素材', key: 'sq' },
    ];
    // "sq": the key of 素材, the initials of 授权, and no title
    expect(rankEntries('sq', entries).map((e) => e.title)).toEqual(['授权设置', '素材']);
    expect(matchScore('素材', { title: '素材' })).toBeGreaterThan(matchScore('sc', { title: '素材' }));
    expect(matchScore('sc', { title: '素材' })).toBeGreaterThan(matchScore('sc', { title: 'x', key: 'sc' }));
  });
});
