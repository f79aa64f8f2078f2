import { describe, expect, it } from 'vitest';
import { firstMessage } from '../../../frame/format';
import {
  afterSave,
  INITIAL_SETTINGS_FORM,
  MERCHANT_REQUIRED,
  merchantOptions,
  normalizeIntegrationSettings,
  ownerTypesFor,
  ownerTypeLabel,
  settingMetrics,
  validateAggregatorCredentialForm,
  validateIntegrationSettingForm,
  type SettingsForm,
} from './model';

const form = (change: Partial<SettingsForm> = {}): SettingsForm => ({ ...INITIAL_SETTINGS_FORM, ...change });

describe('setting dialog', () => {
  it('refuses the initial values for want of a credential reference', () => {
    const checked = validateIntegrationSettingForm(form({ enterpriseId: 'ent_m' }), 'platform');
    expect(checked).toEqual({ ok: false, messages: ['请填写已保存授权'] });
  });

  it('sends trimmed texts and leaves blank optional members out', () => {
    expect(validateIntegrationSettingForm(form({ credentialRef: ' vc_1 ', provider: ' ', apiVersion: ' v2 ', ownerType: 'platform', enterpriseId: 'ent_m' }), 'platform')).toEqual({
      ok: true,
      body: { ownerType: 'platform', network: 'adsense', credentialRef: 'vc_1', mode: 'oauth', credType: 'oauth2', apiVersion: 'v2', enabled: true },
    });
  });

  it.each([
    [{ settingNetwork: ' ' }, '请填写广告源'],
    [{ settingNetwork: '', credentialRef: '' }, '请填写广告源'],
  ])('%j is refused with %j first', (change, message) => {
    const checked = validateIntegrationSettingForm(form({ enterpriseId: 'ent_m', ...change }), 'platform');
    expect(checked.ok ? '' : firstMessage(checked.messages, '授权设置不完整')).toBe(message);
  });
});

describe('owner of a setting or key', () => {
  const filled = { credentialRef: 'vc_1', apiKey: 'key-1', reportEndpoint: 'https://agg.example/report' };
  // [view, form owner, merchant chosen, owner members sent or the message]
  it.each([
    ['platform', 'enterprise', 'ent_coral', { ownerType: 'enterprise', enterpriseId: 'ent_coral' }],
    ['platform', 'enterprise', '  ', MERCHANT_REQUIRED],
    ['platform', 'platform', 'ent_coral', { ownerType: 'platform' }],
    ['merchant', 'enterprise', '', { ownerType: 'enterprise' }],
    ['merchant', 'platform', 'ent_coral', { ownerType: 'enterprise' }],
  ] as const)('%s view, owner %s, merchant %j: %j', (view, ownerType, enterpriseId, expected) => {
    const f = form({ ...filled, ownerType, enterpriseId });
    for (const checked of [validateIntegrationSettingForm(f, view), validateAggregatorCredentialForm(f, view)]) {
      if (typeof expected === 'string') {
        expect(checked).toEqual({ ok: false, messages: [expected] });
      } else {
        expect(checked.ok).toBe(true);
        const body = checked.ok ? (checked.body as object) : {};
        expect({ ownerType: (body as { ownerType?: string }).ownerType, enterpriseId: (body as { enterpriseId?: string }).enterpriseId }).toEqual({
          enterpriseId: undefined,
          ...expected,
        });
      }
    }
  });

  it('offers the platform default only to platform staff', () => {
    expect(ownerTypesFor('platform').map((o) => o.value)).toEqual(['platform', 'enterprise']);
    expect(ownerTypesFor('merchant').map((o) => o.value)).toEqual(['enterprise']);
  });

  it('lists merchants by name, shows an unnamed one by id, and leaves out other kinds and entries without an id', () => {
    expect(
      merchantOptions([
        { id: 'ent_m2', name: 'Coral Reader', kind: 'merchant' },
        { id: 'ent_a', name: 'Agency', kind: 'agent' },
        { name: 'No id', kind: 'merchant' },
        { id: 'ent_m1', name: 'Bluebird Games', kind: 'merchant' },
        { id: 'ent_m3', name: ' ', kind: 'merchant' },
      ]),
    ).toEqual([
      { id: 'ent_m1', name: 'Bluebird Games' },
      { id: 'ent_m2', name: 'Coral Reader' },
      { id: 'ent_m3', name: 'ent_m3' },
    ]);
  });
});

describe('aggregator dialog', () => {
  const filled = form({ apiKey: 'key-1', reportEndpoint: 'https://agg.example/report', enterpriseId: 'ent_m' });

  it.each([
    ['http://host', false],
    ['', false],
    ['agg.example/report', false],
    ['HTTPS://AGG.example/r', true],
    [' https://agg.example ', true],
  ])('endpoint %j passes: %j', (reportEndpoint, passes) => {
    const checked = validateAggregatorCredentialForm({ ...filled, reportEndpoint }, 'platform');
    expect(checked.ok).toBe(passes);
    if (!checked.ok) expect(checked.messages).toEqual(['请填写以 HTTPS 开头的报表地址']);
  });

  it('sends no secret when it is empty, and always both header names', () => {
    expect(validateAggregatorCredentialForm(filled, 'platform')).toEqual({
      ok: true,
      body: {
        ownerType: 'enterprise',
        enterpriseId: 'ent_m',
        network: 'aggregator_x',
        apiKey: 'key-1',
        enabled: true,
        metadata: { reportEndpoint: 'https://agg.example/report', authHeaderName: 'X-API-Key', secretHeaderName: 'X-API-Secret' },
      },
    });
    expect(validateAggregatorCredentialForm({ ...filled, apiSecret: 's3', enabled: false }, 'platform')).toMatchObject({ body: { apiSecret: 's3', enabled: false } });
  });

  it('asks for the network, then the key, then the endpoint', () => {
    expect(validateAggregatorCredentialForm(form({ aggregatorNetwork: '', enterpriseId: 'ent_m' }), 'platform')).toEqual({
      ok: false,
      messages: ['请填写广告源', '请填写访问密钥', '请填写以 HTTPS 开头的报表地址'],
    });
  });

  it('empties the key, secret and endpoint after a save, the reference after a setting', () => {
    const saved = afterSave({ ...filled, apiSecret: 's', credentialRef: 'vc', externalAccountId: 'acc' }, 'aggregator');
    expect(saved).toMatchObject({ apiKey: '', apiSecret: '', reportEndpoint: '', credentialRef: 'vc', externalAccountId: 'acc' });
    expect(afterSave(saved, 'setting')).toMatchObject({ credentialRef: '', externalAccountId: 'acc' });
  });
});

describe('listed settings', () => {
  const settings = normalizeIntegrationSettings([
    { id: 'is_1', ownerType: 'platform', network: 'admob', credentialRef: 'vc_1', enabled: false },
    { network: 'admob' },
    { ownerType: 'odd', network: 'unity', enabled: true },
  ]);

  it('fills the fallbacks', () => {
    expect(settings[1]).toEqual({
      id: 'setting-2',
      ownerType: 'enterprise',
      enterpriseId: '',
      enterpriseName: '',
      network: 'admob',
      credentialRef: '--',
      provider: '--',
      mode: '--',
      credType: '--',
      enabled: true,
    });
    expect(settings.map((s) => ownerTypeLabel(s.ownerType))).toEqual(['平台默认授权', '商户单独授权', 'odd']);
  });

  it('counts settings, enabled ones, owners and networks', () => {
    expect(settingMetrics(settings).map((m) => [m.label, m.value, m.tone])).toEqual([
      ['授权连接', '3', undefined],
      ['可拉取收益', '2', 'good'],
      ['平台默认', '1', undefined],
      ['商户', '1', undefined],
      ['广告源', '2', undefined],
    ]);
    expect(settingMetrics([])[1].tone).toBe('warning');
  });
});
