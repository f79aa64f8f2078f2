import { pageFocus } from '../../../frame/format/pageFocus';

export const commissionRulesFocus = pageFocus([
  { title: '分成比例', status: '已计算', tone: 'good', description: '商户净额、代理分成和平台留存一起核对。' },
  { title: '影响金额', status: '需复核', tone: 'warning', description: '规则变更前先看对结算和提现的影响。' },
  { title: '生效记录', status: '已保留', description: '保留生效时间、审批人和历史值，便于解释旧账单。' },
]);
