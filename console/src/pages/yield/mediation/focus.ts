import { pageFocus } from '../../../frame/format/pageFocus';

export const mediationFocus = pageFocus([
  { title: '参与排序的广告源', status: '已排序', tone: 'good', description: '查看当前广告位会优先请求哪些广告源。' },
  { title: '收益表现', status: '已计算', description: '根据 eCPM、填充率和得分判断排序。' },
  { title: '最低收益要求', status: '需确认', tone: 'warning', description: '调整底价前确认广告位和广告源列表。' },
]);
