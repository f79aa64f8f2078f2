import { pageFocus } from '../../../frame/format/pageFocus';

export const alertsFocus = pageFocus([
  { title: '预警规则', status: '已启用', tone: 'good', description: '检查指标、阈值、时间窗口和通知方式。' },
  { title: '检查结果', status: '可手动检查', description: '查看已检查、已触发、已跳过和失败数量。' },
  { title: '通知方式', status: '需确认', tone: 'warning', description: '在规则旁边确认预警会发到哪里。' },
]);
