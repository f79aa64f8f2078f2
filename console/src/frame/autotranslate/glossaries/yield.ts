import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the yield pages. */
export const yieldGlossary: readonly GlossaryEntry[] = [
  // integration settings
  ['Network is required', '请填写广告源'],
  ['Credential ref is required', '请填写已保存授权'],
  ['API key is required', '请填写访问密钥'],
  ['HTTPS report endpoint is required', '报表地址必须是 HTTPS 地址'],
  // mediation
  // also the direct-fill check's message on the campaign page
  ['Ad unit is required', '请填写广告位'],
  ['At least one network is required', '至少填写一个广告源'],
  ['Floor eCPM must be a non-negative number', '最低 eCPM 必须是不小于 0 的数字'],
];
