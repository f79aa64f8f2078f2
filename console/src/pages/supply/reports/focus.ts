import { pageFocus } from '../../../frame/format/pageFocus';

export const reportFocus = pageFocus([
  { title: '报表内容', status: '可调整', tone: 'good', description: '选择汇总方式和要查看的指标。' },
  { title: '常用配置', status: '可复用', description: '保存常看的报表，下次直接打开。' },
  { title: '导出前检查', status: '需确认', tone: 'warning', description: '导出前确认字段、行数和缺失项。' },
]);
