import { pageFocus } from '../../../frame/format/pageFocus';

export const creativesFocus = pageFocus([
  { title: '素材信息', status: '草稿', description: '提交审核前确认素材类型和素材地址。' },
  { title: '审核状态', status: '排队中', tone: 'warning', description: '审核状态决定素材能否再次提交。' },
  { title: '可投放状态', status: '需通过', description: '审核通过的素材可用于活动和广告创建。' },
]);
