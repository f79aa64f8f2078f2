import { describe, expect, it } from 'vitest';
import { capabilityRow, normalizeNetworks, registryMetrics, toCredentialField } from './networkModel';

const seeded = [
  {
    network: 'admob',
    authType: 'oauth',
    supportedPlacements: ['banner', 'interstitial', 'rewarded', 'native', 'splash'],
    supportedCurrencies: ['USD'],
    credentialSchema: [
      { fieldCode: 'publisherId', label: 'Publisher ID', type: 'text', required: true, helpText: 'pub-x' },
      { fieldCode: 'oauth', label: 'Google account', type: 'oauth', required: true },
      { label: 'no code' },
    ],
    revenueGranularity: 'account-daily',
  },
  { network: 'applovin', authType: 'api_key', supportedPlacements: ['banner'], supportedCurrencies: ['USD', 'EUR'], credentialSchema: [] },
  { network: 'bare' },
];

describe('network records', () => {
  it('reads loose records with fixed fallbacks and drops schema entries without a field code', () => {
    const [admob, applovin, bare] = normalizeNetworks(seeded);
    expect(admob.credentialSchema.map((f) => f.fieldCode)).toEqual(['publisherId', 'oauth']);
    expect(applovin.revenueGranularity).toBe('account-daily');
    expect(bare).toMatchObject({ authType: '', supportedPlacements: [], supportedCurrencies: [], credentialSchema: [] });
    expect(normalizeNetworks({ items: [{}] })[0].network).toBe('network-1');
    expect(normalizeNetworks('nonsense')).toEqual([]);
  });

  it.each([
    [{ fieldCode: 'k', type: 'password', required: true }, { fieldCode: 'k', label: 'k', type: 'password', required: true }],
    [{ fieldCode: 'k', label: 'Key', type: 'select', required: 'yes' }, { fieldCode: 'k', label: 'Key', type: 'text', required: false }],
    [{ field_code: 'k', label: 'K', type: 'url', help_text: 'h', custom_component: 'x' }, { fieldCode: 'k', label: 'K', type: 'url', required: false, helpText: 'h', customComponent: true }],
    [{ fieldCode: '  ' }, null],
    ['text', null],
  ])('credential field %j', (entry, expected) => {
    expect(toCredentialField(entry)).toEqual(expected);
  });
});

describe('registry metrics and capability rows', () => {
  it('counts networks, auth kinds, distinct placements and currencies', () => {
    const items = registryMetrics(normalizeNetworks(seeded));
    expect(items.map((i) => [i.label, i.value, i.tone])).toEqual([
      ['广告源', '3', 'good'],
      ['开放授权', '1', undefined],
      ['密钥授权', '1', undefined],
      ['广告位形式', '5', undefined],
      ['结算币种', '2', undefined],
    ]);
  });

  it('shows zeros and a warning without networks', () => {
    const items = registryMetrics([]);
    expect(items.map((i) => i.value)).toEqual(['0', '0', '0', '0', '0']);
    expect(items[0].tone).toBe('warning');
  });

  it('shows at most four placements, field counts and USD when no currency is listed', () => {
    const [admob, , bare] = normalizeNetworks(seeded);
    expect(capabilityRow(admob)).toEqual({
      placementChips: ['banner', 'interstitial', 'rewarded', 'native'],
      fieldsText: '2 项信息',
      requiredText: '2 项必填',
      currenciesText: 'USD',
    });
    expect(capabilityRow(normalizeNetworks(seeded)[1]).currenciesText).toBe('USD, EUR');
    expect(capabilityRow(bare)).toMatchObject({ placementChips: [], currenciesText: 'USD', requiredText: '0 项必填' });
  });
});
