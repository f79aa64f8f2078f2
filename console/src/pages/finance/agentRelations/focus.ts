import { pageFocus } from '../../../frame/format/pageFocus';

export const agentRelationsFocus = pageFocus([
  { title: '代理层级', status: '已保护', tone: 'good', description: '代理只能查看自己负责的下游伙伴。' },
  { title: '关系变更', status: '需审批', tone: 'warning', description: '更换上级、调整下游或修改分成前需要确认。' },
  { title: '数据边界', status: '已限制', description: '同级代理和平台留存不会出现在代理视角里。' },
]);
