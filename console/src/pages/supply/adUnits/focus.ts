import { pageFocus } from '../../../frame/format/pageFocus';

export const adUnitsFocus = pageFocus([
  { title: '广告位信息', status: '已填写', description: '确认名称、应用包名、站点域名和所属账号。' },
  { title: '展示形式', status: '已选择', tone: 'good', description: '确认广告格式和系统平台。' },
  { title: '启用条件', status: '需审核', tone: 'warning', description: '审核通过并启用后才能正式承接投放。' },
]);
