import { pageFocus } from '../../../frame/format/pageFocus';

export const prepayFocus = pageFocus([
  { title: '可用余额', status: '已显示', tone: 'good', description: '充值时展示币种、可用金额和累计消耗。' },
  { title: '充值记录', status: '可新增', description: '记录充值前确认金额和币种。' },
  { title: '消耗提醒', status: '需关注', tone: 'warning', description: '余额不足影响投放前给出提醒。' },
]);
