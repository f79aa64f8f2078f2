// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { zhGlossary } from './glossary';
import { createTranslator, orderGlossary } from './matcher';
import { referenceTranslate } from './reference';
import { translateText } from './translate';

const zh = (text: string) => translateText(text, 'zh-CN');

describe('zhGlossary', () => {
  it('holds distinct keys across the frame and every page area, two of them tab-separated header rows', () => {
    const keys = zhGlossary.map(([key]) => key);
    // a key repeated in two areas would show only one area's Chinese
    expect(keys.filter((key, index) => keys.indexOf(key) !== index)).toEqual([]);
    expect(keys).toContain('Skill\tBusiness job\tData pack\tGate');
    expect(zhGlossary.filter(([key]) => key.includes('\t')).length).toBeGreaterThanOrEqual(2);
    for (const [key, chinese] of zhGlossary) {
      expect(key.trim()).toBe(key);
      expect(chinese.length).toBeGreaterThan(0);
    }
  });

  it.each([
    ['Home', '首页'], ['Reports', '报表'], ['Ad source registry', '广告源库'], ['Accounts', '授权账户'],
    ['Ad units', '广告位'], ['Placement', '广告位'], ['Settings', '授权设置'], ['Open API', '接口与通知'],
    ['AI Copilot', 'AI 助手'], ['Yield proposals', '收益优化建议'], ['Proposal lifecycle', '建议生命周期'],
    ['Unified audit export', '统一审计导出'], ['T+1 close pending', 'T+1 待关账'], ['2 routes need review', '2 项授权连接待复核'],
    ['Platform scope', '平台可查看全部变现数据'], ['Advertiser scope', '广告主视角'], ['FRESHNESS', '新鲜度'],
    ['MTD', '本月至今'], ['Avg eCPM', '平均 eCPM'], ['cpm', 'CPM'], ['ios', 'iOS'], ['ok', '正常'], ['over', '周期'],
    ['Mode', '授权方式'], ['Gate', '闸口'], ['Paid', '已打款'],
    ['network\tfee_received\tgross_revenue\tcpm', '网络\t实收费用\t总收入\tCPM'],
    ['Skill\tBusiness job\tData pack\tGate', '技能\t业务任务\t数据包\t闸口'],
  ])('%j -> %s', (english, chinese) => {
    expect(zh(english)).toBe(chinese);
  });

  it('every key on its own shows exactly its own rendering', () => {
    const drift = zhGlossary.filter(([key, chinese]) => zh(key) !== chinese);
    expect(drift).toEqual([]);
  });

  it('orders longest first, keeping table order among equal lengths', () => {
    const ordered = orderGlossary(zhGlossary);
    for (let i = 1; i < ordered.length; i += 1) expect(ordered[i - 1][0].length).toBeGreaterThanOrEqual(ordered[i][0].length);
    const fives = ordered.filter(([key]) => key.length === 5).map(([key]) => key);
    expect(fives).toEqual(zhGlossary.filter(([key]) => key.length === 5).map(([key]) => key));
  });
});

describe('matching rules', () => {
  it.each([
    // the longest key wins over the keys inside it
    ['Route target', '接收地址'],
    ['Route', '调整'],
    ['Open API', '接口与通知'],
    // case-sensitive
    ['open', '待处理'],
    ['OPEN', 'OPEN'],
    // boundaries: "." and "_" glue, hyphen, blank and CJK do not
    ['app.Settings', 'app.Settings'],
    ['Settings.json', 'Settings.json'],
    ['user_Settings', 'user_Settings'],
    ['Settings_v2', 'Settings_v2'],
    ['Settings2', 'Settings2'],
    ['xSettings', 'xSettings'],
    ['pre-Settings-post', 'pre-授权设置-post'],
    ['Go to Settings now', 'Go to 授权设置 now'],
    ['打开Settings页面', '打开授权设置页面'],
    ['(Home)', '(首页)'],
    // scope names stay, in any case of padding
    ['monetization:revenue:read', 'monetization:revenue:read'],
    ['  platform:monetization:manage ', '  platform:monetization:manage '],
    // nothing to do
    ['Refresh', 'Refresh'],
    ['已保存', '已保存'],
    ['12,345', '12,345'],
    ['', ''],
    // several keys in one text, and a key that only exists after a pass
    ['Home / Reports / Settings', '首页 / 报表 / 授权设置'],
    ['Operators can review webhook delivery attempts without leaving developer access.', '操作员无需离开开发者接入页面即可查看网络回调投递记录。'],
  ])('%j -> %j', (source, expected) => {
    expect(zh(source)).toBe(expected);
  });

  it('leaves every text alone outside zh-CN', () => {
    expect(translateText('Home', 'en-US')).toBe('Home');
    expect(translateText('Route target', 'zh')).toBe('Route target');
  });

  it('applies entries one after another within a pass, and stops after three passes', () => {
    const chain = createTranslator([
      ['a', 'b x'],
      ['b', 'c y'],
      ['c', 'd z'],
      ['d', 'done'],
    ]);
    // one pass runs a, b, c, d in table order, each on the previous one's output
    expect(chain.translate('a', 'zh-CN')).toBe('done z y x');
    const slow = createTranslator([
      ['d', 'done'],
      ['c', 'd'],
      ['b', 'c'],
      ['a', 'b'],
    ]);
    // reversed order: one step per pass, so three passes reach "d" but never "done"
    expect(slow.translate('a', 'zh-CN')).toBe('d');
  });

  it('remembers results and can forget them', () => {
    const translator = createTranslator(zhGlossary, { memoLimit: 2 });
    translator.translate('Home', 'zh-CN');
    translator.translate('Reports', 'zh-CN');
    expect(translator.memoSize).toBe(2);
    expect(translator.translate('Alerts', 'zh-CN')).toBe('预警');
    expect(translator.memoSize).toBe(1);
    translator.clearMemo();
    expect(translator.memoSize).toBe(0);
    expect(translator.translate('Home', 'zh-CN')).toBe('首页');
  });
});

/** Small deterministic generator so the corpus is the same on every run. */
function prng(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function buildCorpus(size: number): string[] {
  const random = prng(20261213);
  const keys = zhGlossary.map(([key]) => key);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const glue = [' ', ' ', '.', '_', '-', ', ', ': ', ' / ', '\t', '中', '1', 'x', '', '(', ')', '"'];
  const noise = ['Refresh', 'monetization:revenue:read', '共 3 项', '$1,234.50', 'cmp_1', 'eCPM', 'v2', 'ID'];
  const corpus = [...keys];
  for (let i = 0; i < keys.length; i += 5) corpus.push(keys[i].toLowerCase(), keys[i].toUpperCase());
  while (corpus.length < size) {
    const parts: string[] = [];
    const count = 1 + Math.floor(random() * 5);
    for (let i = 0; i < count; i += 1) {
      let part = random() < 0.85 ? pick(keys) : pick(noise);
      if (random() < 0.15) part = part.slice(0, Math.max(1, Math.floor(part.length * random())));
      parts.push(part);
      if (i < count - 1) parts.push(pick(glue));
    }
    corpus.push(parts.join(''));
  }
  return corpus;
}

describe('compiled translator against the plain rule', () => {
  it('gives identical output over a mixed corpus', () => {
    const corpus = buildCorpus(1600);
    const compiled = createTranslator(zhGlossary);
    const differences = corpus
      .map((text) => ({ text, fast: compiled.translate(text, 'zh-CN'), plain: referenceTranslate(zhGlossary, text, 'zh-CN') }))
      .filter((row) => row.fast !== row.plain);
    expect(differences).toEqual([]);
    // the corpus really exercises the rule: most texts change, some do not
    const changed = corpus.filter((text) => compiled.translate(text, 'zh-CN') !== text).length;
    expect(changed).toBeGreaterThan(corpus.length / 2);
    expect(changed).toBeLessThan(corpus.length);
  }, 60_000);
});
