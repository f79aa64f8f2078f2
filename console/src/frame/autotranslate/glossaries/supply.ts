import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the supply pages. */
export const supplyGlossary: readonly GlossaryEntry[] = [
  // link and create checks ("Name is required" is in the advertiser list, same wording)
  ['Vault credential is required', '请填写已保存授权'],
  ['Account is required', '请选择账户'],
  ['is required', '为必填项'],
  // onboarding step states
  ['current', '进行中'],
  // revenue granularity of the networks
  ['site-daily', '站点日报'],
  ['ad-unit-daily', '广告位日报'],
  // the networks' credential fields and their help texts
  ['Publisher ID', '发布商 ID'],
  ['Google account', '谷歌账号'],
  ['AdSense client', 'AdSense 客户端'],
  ['Report key', '报表密钥'],
  ['SDK key', 'SDK 密钥'],
  ['Organization', '组织'],
  ['User ID', '用户 ID'],
  ['Security key', '安全密钥'],
  ['Partner ID', '合作方 ID'],
  ['Report endpoint', '报表接口地址'],
  ['Stored in the vault', '保存在密钥库中'],
  ['HTTPS only', '仅限 HTTPS'],
  // media app platforms and account states
  ['miniprogram', '小程序'],
  ['shopify', 'Shopify'],
  ['shoplazza', 'Shoplazza'],
  ['h5', 'H5'],
  ['Select an option', '请选择'],
  // the service's refusals of supply changes (ids inside them stay as they are)
  ['this external account is already linked', '该外部账号已关联'],
  ['an app with this package name already exists', '已有相同包名的应用'],
  ["packageName may hold letters, digits, '.', '_' and '-' only", '包名只能包含字母、数字、“.”、“_”和“-”'],
  ['shop must be a store domain such as', '店铺域名须为店铺子域名，例如'],
  ['belongs to another network', '属于其他广告源'],
  ['stored credential', '已保存授权'],
  ['not found', '不存在'],
];
