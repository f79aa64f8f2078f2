import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the advertiser pages. */
export const advertiserGlossary: readonly GlossaryEntry[] = [
  // form checks of the campaign desk, creatives and prepay
  ['Name is required', '请填写名称'],
  ['Bid must be positive', '出价必须大于 0'],
  ['Campaign is required', '请填写活动 ID'],
  ['Ad group is required', '请填写投放组 ID'],
  ['Creative is required', '请填写素材 ID'],
  ['Landing URL must start with http:// or https://', '落地页地址必须以 http:// 或 https:// 开头'],
  ['Ad is required', '请填写广告 ID'],
  ['Spend must be positive', '消耗金额必须大于 0'],
  ['Spend may have at most 6 decimals', '消耗金额最多保留 6 位小数'],
  ['Date is required', '请填写日期'],
  ['Timestamp is required', '请填写时间'],
  ['Type is required', '请选择素材类型'],
  ['Material ref is required', '请填写素材地址或编号'],
  ['Amount must be positive', '金额必须大于 0'],
  ['Amount may have at most 6 decimals', '金额最多保留 6 位小数'],
  // what a recharge did
  ['Credited · the reference backend has no payment channel', '已入账 · 参考后端无支付渠道'],
  // refusals of the backend that a user meets on these pages
  ['insufficient prepaid balance', '预充值余额不足'],
  ['spend would exceed the daily budget', '消耗将超出每日预算'],
  ['spend would exceed the total budget', '消耗将超出总预算'],
  ['only an active campaign spends', '只有投放中的广告活动才能消耗'],
  ['only an active ad group spends', '只有投放中的投放组才能消耗'],
  ['only an active ad spends', '只有投放中的广告才能消耗'],
  ['date must be today or one of the 7 days before it', '日期只能是今天或之前 7 天内'],
];
