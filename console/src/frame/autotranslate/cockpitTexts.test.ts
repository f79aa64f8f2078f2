// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { translateText } from './translate';

const zh = (text: string) => translateText(text, 'zh-CN');

/** Latin words a Chinese screen may keep: product and unit names, currency codes. */
const KEPT_NAMES = new Set(['eCPM', 'CPM', 'CTR', 'USD', 'CNY', 'EUR', 'Lumora']);

function leftoverLatin(text: string): string[] {
  return (text.match(/[A-Za-z][A-Za-z0-9_-]*/g) ?? []).filter((word) => !KEPT_NAMES.has(word));
}

// Texts the home cockpit and its composed lines put on screen (or into
// screen-reader names) that used to come through half English.
describe('home cockpit texts in zh-CN', () => {
  it.each([
    // agent KPIs
    ['Active merchants', '有效商户'],
    ['Average fill', '平均填充率'],
    ['Pending exposure', '待结算敞口'],
    ['Downline exceptions', '下游异常'],
    ['subtree revenue', '本级及下游收益'],
    ['commission estimate', '分成预估'],
    ['subtree', '本级及下游'],
    ['subtree fill', '本级及下游填充率'],
    ['87.9% fill rate', '87.9% 填充率'],
    ['withdrawable', '可提现'],
    ['Withdrawn', '已提现'],
    ['lifetime', '累计'],
    ['Downline mix', '下游构成'],
    ['Merchant', '商户'],
    ['Commission', '分成'],
    ['Open balance', '打开余额'],
    ['Downline review', '下游复核'],
    // merchant KPIs and mix
    ['earned', '已赚取'],
    ['not yet available', '暂不可用'],
    ['Pending settlement', '待结算'],
    ['Low ad units', '低填充广告位'],
    ['91.6% fill rate', '91.6% 填充率'],
    ['Ad unit mix', '广告位构成'],
    // advertiser
    ['click / impression', '点击 / 展示'],
    ['2 total', '2 合计'],
    ['Wallet', '钱包'],
    ['prepaid wallet', '预充值钱包'],
    ['lifetime direct spend', '累计直接消耗'],
    ['campaign spend', '活动消耗'],
    ['Not connected', '未连接'],
    ['Campaign delivery', '活动投放'],
    ['3 campaigns tracked', '3 个活动跟踪中'],
    ['$12.00 available', '$12.00 可用'],
    // screen-reader names of rings and bars
    ['Gross revenue health', '总收入 健康度'],
    ['Downline exceptions health', '下游异常 健康度'],
    ['eCPM health', 'eCPM 健康度'],
    ['Requests conversion', '请求 转化'],
    ['Revenue sync confidence', '收益同步 置信度'],
    // controls, drawer, popover and the risk tab
    ['Dashboard lens', '看板视角'],
    ['Dashboard currency', '看板币种'],
    ['Dashboard actions', '看板操作'],
    ['Opportunity lens', '机会视角'],
    ['7D', '近 7 天'],
    ['Refresh data', '刷新数据'],
    ['Open report', '打开报表'],
    ['Review alerts', '查看预警'],
    ['Action detail', '操作详情'],
    ['Impact', '影响'],
    ['No active item.', '暂无选中事项。'],
    ['Open', '打开'],
    ['89.0% at this step, 1 exception detected.', '89.0% 为本环节结果，检测到 1 个异常。'],
    ['$1,200.00 at this step, 0 exceptions detected.', '$1,200.00 为本环节结果，检测到 0 个异常。'],
    ['Review warnings from the decision rail before settlement close.', '结算关账前，先复核决策栏中的警告。'],
  ])('%j -> %s', (english, chinese) => {
    const shown = zh(english);
    expect(leftoverLatin(shown)).toEqual([]);
    expect(shown).toBe(chinese);
  });

  it('whole phrases win over the words inside them', () => {
    // "Open" and "fill rate" must not split longer keys that contain them
    expect(zh('Open API')).toBe('接口与通知');
    expect(zh('Open exceptions')).toBe('待处理异常');
    expect(zh('Open placements or networks below the target fill rate.')).toBe('打开填充率低于目标的广告位或广告源。');
    expect(zh('not yet withdrawable')).toBe('暂不可提现');
    expect(zh('Fill health')).toBe('填充健康度');
    // identifiers keep their words
    expect(zh('total_spend')).toBe('total_spend');
    expect(zh('wallet.Open')).toBe('wallet.Open');
  });
});
