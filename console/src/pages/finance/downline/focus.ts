import { pageFocus } from '../../../frame/format/pageFocus';

export const downlineFocus = pageFocus([
  { title: '下游收益', status: '已汇总', description: '查看当前代理和下游伙伴的收益明细。' },
  { title: '分成金额', status: '已计算', tone: 'good', description: '总收入、平台留存、伙伴分成和净额放在一起核对。' },
  { title: '提现影响', status: '待复核', tone: 'warning', description: '确认下游结算会怎样影响可提现余额。' },
]);
