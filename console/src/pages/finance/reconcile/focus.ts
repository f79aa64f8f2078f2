import { pageFocus } from '../../../frame/format/pageFocus';

export const reconcileFocus = pageFocus([
  { title: '预估与实收', status: '已对比', description: '把预估收益、实际结算和上期数据放在一起看。' },
  { title: '差异复核', status: '待处理', tone: 'warning', description: '突出比例、毛利和实收费用的异常变化。' },
  { title: '调整记录', status: '待确认', description: '页面围绕结算调整组织，而不是只看原始表格。' },
]);
