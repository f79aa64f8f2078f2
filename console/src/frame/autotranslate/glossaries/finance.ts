import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the finance pages. */
export const financeGlossary: readonly GlossaryEntry[] = [
  ['Amount exceeds available balance', '金额超过可提现余额'],
  ['Enter an amount above 0 with at most 6 decimals', '请输入大于 0 且最多 6 位小数的金额'],
  ['No available balance', '暂无可提现余额'],
  ['Withdrawal request failed', '提现申请失败'],
  ['Read only', '只读'],
  ['Statement lines', '结算明细'],
  ['Settlement', '结算单'],
  ['Payee', '收款方'],
  // refusals of the backend when approving and paying (also for AI proposals); the ids after them stay as sent
  ['only the approver named on the approval may decide it', '只有审批单上指定的审批人可以处理'],
  ['only the approver named on the proposal may decide it', '只有建议上指定的审批人可以处理'],
  ['the approver must be someone other than the submitter', '审批人不能是提交人'],
  ['the approver must be someone other than the requester', '审批人不能是申请人'],
  ["the approver must be someone other than the run's author", '审批人不能是本次优化的发起人'],
  ['the approver must be a staff member of your enterprise who may approve', '审批人必须是本企业有审批权限的员工'],
  ['the submitter must be yourself or left empty', '提交人只能是你自己，或留空'],
  ['an approval needs an approver: name the staff member who decides this withdrawal', '审批需要审批人：请填写处理这笔提现的员工'],
  ['a withdrawal is approved or rejected through its approval: create one first', '提现需通过审批单通过或拒绝：请先创建审批'],
  ['a withdrawal is paid by someone other than its requester', '提现须由申请人以外的人付款'],
  ['this withdrawal has no decided approval on record; it cannot be paid', '这笔提现没有已通过的审批记录，不能付款'],
  ['the payout account is not registered for the payee', '付款账户未登记在收款方名下'],
  ['none registered', '未登记任何账户'],
];
