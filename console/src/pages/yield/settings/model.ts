/**
 * The integration settings page as pure rules: the listed settings, their
 * metrics, the two dialogs' shared form and the checks that build each
 * request, and what a successful save empties.
 */
import { formatValue } from '../../../frame/format';
import type { MetricItem } from '../../../frame/kit';
import type { IntegrationCredentialBody, IntegrationSetting as ListedSetting, IntegrationSettingBody } from '../../../api';
import type { FormCheck } from '../../../frame/format';

export type OwnerType = 'platform' | 'enterprise';

export const OWNER_TYPES: readonly { value: OwnerType; label: string }[] = [
  { value: 'platform', label: '平台默认授权' },
  { value: 'enterprise', label: '商户单独授权' },
];

export function ownerTypeLabel(ownerType: unknown): string {
  return OWNER_TYPES.find((o) => o.value === ownerType)?.label ?? formatValue(ownerType);
}

export interface IntegrationSetting {
  id: string;
  ownerType: string;
  network: string;
  credentialRef: string;
  provider: string;
  mode: string;
  credType: string;
  enabled: boolean;
}

const text = (value: unknown, fallback: string) => (typeof value === 'string' && value.trim() !== '' ? value : fallback);

/** The listed settings with their fallbacks: only non-blank texts count; a missing flag means enabled. */
export function normalizeIntegrationSettings(listed: readonly ListedSetting[]): IntegrationSetting[] {
  return listed.map((r, index) => ({
    id: text(r.id, `setting-${index + 1}`),
    ownerType: text(r.ownerType, 'enterprise'),
    network: text(r.network, 'unknown'),
    credentialRef: text(r.credentialRef, '--'),
    provider: text(r.provider, '--'),
    mode: text(r.mode, '--'),
    credType: text(r.credType, '--'),
    enabled: r.enabled === undefined ? true : Boolean(r.enabled),
  }));
}

export function settingMetrics(settings: readonly IntegrationSetting[]): MetricItem[] {
  const enabled = settings.filter((s) => s.enabled).length;
  return [
    { label: '授权连接', value: String(settings.length), hint: '已保存授权' },
    { label: '可拉取收益', value: String(enabled), hint: '已启用连接', tone: enabled > 0 ? 'good' : 'warning' },
    { label: '平台默认', value: String(settings.filter((s) => s.ownerType === 'platform').length), hint: '默认授权' },
    { label: '商户', value: String(settings.filter((s) => s.ownerType === 'enterprise').length), hint: '商户单独授权' },
    { label: '广告源', value: String(new Set(settings.map((s) => s.network)).size), hint: '已覆盖广告源' },
  ];
}

export interface SettingsForm {
  ownerType: OwnerType;
  settingNetwork: string;
  credentialRef: string;
  provider: string;
  mode: string;
  credType: string;
  aggregatorNetwork: string;
  reportEndpoint: string;
  apiKey: string;
  apiSecret: string;
  externalAccountId: string;
  apiVersion: string;
  enabled: boolean;
}

export const INITIAL_SETTINGS_FORM: SettingsForm = {
  ownerType: 'enterprise',
  settingNetwork: 'adsense',
  credentialRef: '',
  provider: 'google',
  mode: 'oauth',
  credType: 'oauth2',
  aggregatorNetwork: 'aggregator_x',
  reportEndpoint: '',
  apiKey: '',
  apiSecret: '',
  externalAccountId: '',
  apiVersion: '',
  enabled: true,
};

/** Trimmed optional members, left out when blank. */
function optional(fields: Record<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(fields)) if (value.trim() !== '') out[key] = value.trim();
  return out;
}

export function validateIntegrationSettingForm(form: SettingsForm): FormCheck<IntegrationSettingBody> {
  const network = form.settingNetwork.trim();
  const credentialRef = form.credentialRef.trim();
  const messages: string[] = [];
  if (network === '') messages.push('Network is required');
  if (credentialRef === '') messages.push('Credential ref is required');
  if (messages.length) return { ok: false, messages };
  return {
    ok: true,
    body: {
      ownerType: form.ownerType,
      network,
      credentialRef,
      ...optional({
        provider: form.provider,
        mode: form.mode,
        credType: form.credType,
        externalAccountId: form.externalAccountId,
        apiVersion: form.apiVersion,
      }),
      enabled: form.enabled,
    },
  };
}

/** An absolute URL whose scheme is https, in any letter case. */
export function isHttpsUrl(value: string): boolean {
  try {
    const url = new URL(value);
    return url.protocol === 'https:' && url.host !== '';
  } catch {
    return false;
  }
}

export function validateAggregatorCredentialForm(form: SettingsForm): FormCheck<IntegrationCredentialBody> {
  const network = form.aggregatorNetwork.trim();
  const apiKey = form.apiKey.trim();
  const reportEndpoint = form.reportEndpoint.trim();
  const messages: string[] = [];
  if (network === '') messages.push('Network is required');
  if (apiKey === '') messages.push('API key is required');
  if (!isHttpsUrl(reportEndpoint)) messages.push('HTTPS report endpoint is required');
  if (messages.length) return { ok: false, messages };
  return {
    ok: true,
    body: {
      ownerType: form.ownerType,
      network,
      apiKey,
      ...optional({ apiSecret: form.apiSecret, externalAccountId: form.externalAccountId, apiVersion: form.apiVersion }),
      enabled: form.enabled,
      metadata: { reportEndpoint, authHeaderName: 'X-API-Key', secretHeaderName: 'X-API-Secret' },
    },
  };
}

/** After an aggregator save the key, secret and endpoint are gone from the form; after a setting save the reference. */
export function afterSave(form: SettingsForm, saved: 'aggregator' | 'setting'): SettingsForm {
  return saved === 'aggregator' ? { ...form, apiKey: '', apiSecret: '', reportEndpoint: '' } : { ...form, credentialRef: '' };
}
