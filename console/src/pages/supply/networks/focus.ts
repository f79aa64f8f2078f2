import { pageFocus } from '../../../frame/format/pageFocus';

export const networksFocus = pageFocus([
  { title: '可接入广告源', status: '可用', tone: 'good', description: '查看每个广告源支持的格式、币种和收益数据。' },
  { title: '所需授权信息', status: '待确认', tone: 'warning', description: '接入前确认账号、密钥或合作方编号是否齐全。' },
  { title: '可投放位置', status: '已列出', description: '确认广告源能服务哪些广告位和应用。' },
]);
