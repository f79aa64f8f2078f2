/**
 * Latin words a zh-CN user may read on a page. Matching ignores case. Anything
 * else written in Latin letters is an untranslated word; user text, codes, ids
 * and keys are left out of the walk by their markup instead of being listed here.
 */
export const ALLOWED_LATIN_WORDS: readonly string[] = [
  // Ad networks and the brands behind them, shown by their own names.
  'admob',
  'adsense',
  'applovin',
  'unity',
  'pangle',
  'google',
  // Store platforms the store app installs into.
  'Shopify',
  'Shoplazza',
  // The product family's own brand.
  'lumora',
  // Currency codes (ISO 4217) shown next to amounts.
  'USD',
  'EUR',
  'CNY',
  // Industry metrics that Chinese advertising tools write in Latin letters.
  'eCPM',
  'CPM',
  'CTR',
  'CPC',
  // Technical terms that Chinese software keeps as they are.
  'API',
  'SDK',
  'CSV',
  'ID',
  'URL',
  'HTTPS',
  'OAuth',
  'SSO',
  'Webhook',
  'AI',
  // Operating systems and platforms an app runs on.
  'Android',
  'iOS',
  'Web',
];
