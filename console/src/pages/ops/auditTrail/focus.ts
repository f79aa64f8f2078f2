import { pageFocus } from '../../../frame/format/pageFocus';

export const auditTrailFocus = pageFocus([
  { title: '重要操作', status: '已记录', tone: 'good', description: '集中查看付款、授权、通知、代理关系、分成和 AI 确认操作。' },
  { title: '导出记录', status: '可准备', tone: 'warning', description: '财务和平台管理员可导出处理记录。' },
  { title: '失败记录', status: '已保留', description: '失败通知、失败付款和被拒绝建议仍可查询。' },
]);
