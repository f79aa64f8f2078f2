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
];
