import { pageFocus } from '../../../frame/format/pageFocus';

export const settlementsFocus = pageFocus([
  { title: '结算状态', status: '草稿', tone: 'warning', description: '核对明细时始终显示当前结算单状态。' },
  { title: '收款明细', status: '按视角展示', description: '商户只看自己的收款明细，平台可看完整上下文。' },
  { title: '关账记录', status: '可导出', tone: 'good', description: '金额、周期、明细和出账时间集中供财务复核。' },
]);
