import { describe, expect, it } from 'vitest';
import { normalizeNetworks } from '../networks/networkModel';
import {
  checkLink,
  emptyValues,
  linkAccountSchema,
  normalizeAccounts,
  onboardingSteps,
  revenueProbe,
  validateSchema,
  VAULT_REQUIRED,
} from './accountsModel';

const [admob, applovin, ownVault, bare] = normalizeNetworks([
  {
    network: 'admob',
    credentialSchema: [
      { fieldCode: 'publisherId', label: 'Publisher ID', type: 'text', required: true },
      { fieldCode: 'oauth', label: 'Google account', type: 'oauth', required: true },
    ],
  },
  {
    network: 'applovin',
    credentialSchema: [
      { fieldCode: 'reportKey', label: 'Report key', type: 'password', required: true },
      { fieldCode: 'sdkKey', label: 'SDK key', type: 'text', required: false },
    ],
  },
  { network: 'own', credentialSchema: [{ fieldCode: 'vaultCredentialId', label: 'Vault', type: 'text', required: false }] },
  { network: 'bare' },
]);

describe('onboarding steps', () => {
  it.each([
    [{ networks: 0, accounts: 0, adUnits: 0, revenueRows: 0 }, ['current', 'pending', 'pending', 'pending']],
    [{ networks: 3, accounts: 0, adUnits: 2, revenueRows: 0 }, ['complete', 'current', 'complete', 'pending']],
    [{ networks: 1, accounts: 1, adUnits: 1, revenueRows: 1 }, ['complete', 'complete', 'complete', 'complete']],
    [{ networks: 0, accounts: 0, adUnits: 0, revenueRows: 5 }, ['current', 'pending', 'pending', 'complete']],
  ])('%j', (counts, statuses) => {
    const steps = onboardingSteps(counts);
    expect(steps.map((s) => s.status)).toEqual(statuses);
    expect(steps.map((s) => s.label)).toEqual(['选择广告源', '关联账户', '创建广告位', '收到收益']);
  });

  it('asks one revenue row with the metrics the view may see', () => {
    expect(revenueProbe('platform')).toMatchObject({ groupByList: ['network'], metrics: ['gross_revenue', 'fee_received'], limit: 1, revenueBasis: 'estimated' });
    expect(revenueProbe('merchant').metrics).toEqual(['fee_received']);
  });
});

describe('link form', () => {
  it('puts the vault credential and external account before the network fields unless the network names them', () => {
    expect(linkAccountSchema(admob).map((f) => [f.fieldCode, f.required])).toEqual([
      ['vaultCredentialId', true],
      ['externalAccountId', false],
      ['publisherId', true],
      ['oauth', true],
    ]);
    expect(linkAccountSchema(ownVault).map((f) => f.fieldCode)).toEqual(['externalAccountId', 'vaultCredentialId']);
    expect(emptyValues(linkAccountSchema(bare))).toEqual({ vaultCredentialId: '', externalAccountId: '' });
  });

  it.each([
    ['everything blank', admob, {}, { vaultCredentialId: '请填写已保存授权', publisherId: '请填写发布商 ID' }],
    ['blank after trimming', applovin, { vaultCredentialId: '  ', reportKey: ' ' }, { vaultCredentialId: '请填写已保存授权', reportKey: '请填写报表密钥' }],
    // the oauth field is never typed: the stored credential carries the grant
    ['oauth field left empty', admob, { vaultCredentialId: 'vc_1', publisherId: 'pub-1' }, {}],
    ['optional fields blank', applovin, { vaultCredentialId: 'vc', reportKey: 'k' }, {}],
  ])('validateSchema: %s', (_name, network, values, errors) => {
    expect(validateSchema(linkAccountSchema(network), values)).toEqual(errors);
  });

  it('sends only the network, the trimmed vault credential and a non-blank external account', () => {
    expect(checkLink(applovin, { vaultCredentialId: ' vc_1 ', externalAccountId: ' ext-9 ', reportKey: 'secret', sdkKey: 'sdk' })).toEqual({
      ok: true,
      body: { network: 'applovin', vaultCredentialId: 'vc_1', externalAccountId: 'ext-9' },
    });
    expect(checkLink(admob, { vaultCredentialId: 'vc', externalAccountId: '  ', publisherId: 'p' })).toEqual({
      ok: true,
      body: { network: 'admob', vaultCredentialId: 'vc' },
    });
  });

  it('refuses a blank vault credential even when the network marks it optional', () => {
    expect(checkLink(ownVault, { vaultCredentialId: ' ' })).toEqual({ ok: false, errors: { vaultCredentialId: VAULT_REQUIRED } });
  });
});

describe('account records', () => {
  it('names an account by its external id, else its id, with fallbacks for missing fields', () => {
    expect(
      normalizeAccounts([
        { id: 'acc_1', externalAccountId: ' ', network: 'admob', enterpriseId: 'ent', enterpriseName: 'Bluebird Games', status: 'linked' },
        { enterpriseName: '  ' },
      ]),
    ).toEqual([
      { id: 'acc_1', network: 'admob', enterpriseId: 'ent', enterpriseName: 'Bluebird Games', status: 'linked' },
      { id: 'account-2', network: '--', enterpriseId: '--', status: undefined },
    ]);
  });
});
