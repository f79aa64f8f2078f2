import { pageFocus } from '../../../frame/format/pageFocus';

export const aiCopilotFocus = pageFocus([
  { title: '可用建议', status: '5 类', tone: 'good', description: '支持收益解释、付款预测、广告源推荐、异常发现和广告位优化。' },
  { title: '人工确认', status: '必须', tone: 'warning', description: 'AI 只生成建议，投放、付款和设置变更仍需人工确认。' },
  { title: '数据范围', status: '已限制', description: '建议只使用当前角色可查看的数据。' },
]);
