import { describe, expect, it } from 'vitest';
import { firstMessage } from '../../../frame/format';
import {
  afterSave,
  INITIAL_SETTINGS_FORM,
  normalizeIntegrationSettings,
  ownerTypeLabel,
  settingMetrics,
  validateAggregatorCredentialForm,
  validateIntegrationSettingForm,
  type SettingsForm,
} from './model';

const form = (change: Partial<SettingsForm> = {}): SettingsForm => ({ ...INITIAL_SETTINGS_FORM, ...change });

describe('setting dialog', () => {
  it('refuses the initial values for want of a credential reference', () => {
    const checked = validateIntegrationSettingForm(form());
    expect(checked).toEqual({ ok: false, messages: ['Credential ref is required'] });
  });

  it('sends trimmed texts and leaves blank optional members out', () => {
    expect(validateIntegrationSettingForm(form({ credentialRef: ' vc_1 ', provider: ' ', apiVersion: ' v2 ', ownerType: 'platform' }))).toEqual({
      ok: true,
      body: { ownerType: 'platform', network: 'adsense', credentialRef: 'vc_1', mode: 'oauth', credType: 'oauth2', apiVersion: 'v2', enabled: true },
    });
  });

  it.each([
    [{ settingNetwork: ' ' }, 'Network is required'],
    [{ settingNetwork: '', credentialRef: '' }, 'Network is required'],
  ])('%j is refused with %j first', (change, message) => {
    const checked = validateIntegrationSettingForm(form(change));
    expect(checked.ok ? '' : firstMessage(checked.messages, '授权设置不完整')).toBe(message);
  });
});

describe('aggregator dialog', () => {
  const filled = form({ apiKey: 'key-1', reportEndpoint: 'https://agg.example/report' });

  it.each([
    ['http://host', false],
    ['', false],
    ['agg.example/report', false],
    ['HTTPS://AGG.example/r', true],
    [' https://agg.example ', true],
  ])('endpoint %j passes: %j', (reportEndpoint, passes) => {
    const checked = validateAggregatorCredentialForm({ ...filled, reportEndpoint });
    expect(checked.ok).toBe(passes);
    if (!checked.ok) expect(checked.messages).toEqual(['HTTPS report endpoint is required']);
  });

  it('sends no secret when it is empty, and always both header names', () => {
    expect(validateAggregatorCredentialForm(filled)).toEqual({
      ok: true,
      body: {
        ownerType: 'enterprise',
        network: 'aggregator_x',
        apiKey: 'key-1',
        enabled: true,
        metadata: { reportEndpoint: 'https://agg.example/report', authHeaderName: 'X-API-Key', secretHeaderName: 'X-API-Secret' },
      },
    });
    expect(validateAggregatorCredentialForm({ ...filled, apiSecret: 's3', enabled: false })).toMatchObject({ body: { apiSecret: 's3', enabled: false } });
  });

  it('asks for the network, then the key, then the endpoint', () => {
    expect(validateAggregatorCredentialForm(form({ aggregatorNetwork: '' }))).toEqual({
      ok: false,
      messages: ['Network is required', 'API key is required', 'HTTPS report endpoint is required'],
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
