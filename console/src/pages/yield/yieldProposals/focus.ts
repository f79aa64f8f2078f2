import { pageFocus } from '../../../frame/format/pageFocus';

export const yieldProposalsFocus = pageFocus([
  { title: '优化建议', status: '已生成', tone: 'good', description: '根据收益、填充率和 CPM 生成可复核建议。' },
  { title: '预估影响', status: '需复核', tone: 'warning', description: '先看预估提升，再决定是否调整。' },
  { title: '审批状态', status: '需确认', description: '建议通过审批后才能变成排序或活动变更。' },
]);
