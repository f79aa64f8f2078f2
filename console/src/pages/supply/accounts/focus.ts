import { pageFocus } from '../../../frame/format/pageFocus';

export const accountsFocus = pageFocus([
  { title: '授权状态', status: '需检查', tone: 'warning', description: '确认广告源账号是否已经授权。' },
  { title: '账号归属', status: '已关联', tone: 'good', description: '查看外部账号属于哪个商户或平台。' },
  { title: '收益数据', status: '可拉取', description: '确认账号是否能拉取广告位和收益数据。' },
]);
