/**
 * The integration settings page as pure rules: the listed settings, their
 * metrics, the two dialogs' shared form and the checks that build each
 * request, and what a successful save empties.
 */
import { formatCount, formatValue } from '../../../frame/format';
import type { MetricItem } from '../../../frame/kit';
import type { Enterprise, IntegrationCredentialBody, IntegrationSetting as ListedSetting, IntegrationSettingBody } from '../../../api';
import type { FormCheck } from '../../../frame/format';

export type OwnerType = 'platform' | 'enterprise';

export const OWNER_TYPES: readonly { value: OwnerType; label: string }[] = [
  { value: 'platform', label: '平台默认授权' },
  { value: 'enterprise', label: '商户单独授权' },
];

// How a setting authorises, in words; a code without a word is shown as it came.
const AUTH_WORDS: Readonly<Record<string, string>> = {
  oauth: 'OAuth 授权',
  oauth2: 'OAuth 2.0',
  api_key: '接口密钥',
};

/** The word for a setting's mode or credential type, or null when there is none and the code is shown. */
export function authWord(code: unknown): string | null {
  return typeof code === 'string' && Object.prototype.hasOwnProperty.call(AUTH_WORDS, code) ? AUTH_WORDS[code] : null;
}

export function ownerTypeLabel(ownerType: unknown): string {
  return OWNER_TYPES.find((o) => o.value === ownerType)?.label ?? formatValue(ownerType);
}

/**
 * Who may own what: platform staff set platform defaults and give a merchant of
 * theirs its own credential, naming the merchant; anyone else owns only its own
 * enterprise, which the backend takes from the sign-in, so nothing is named.
 */
export function ownerTypesFor(view: string): readonly { value: OwnerType; label: string }[] {
  return view === 'platform' ? OWNER_TYPES : OWNER_TYPES.filter((o) => o.value === 'enterprise');
}

/** Whether the owner field asks which merchant the credential is for. */
export function picksMerchant(form: Pick<SettingsForm, 'ownerType'>, view: string): boolean {
  return view === 'platform' && form.ownerType === 'enterprise';
}

export interface MerchantOption {
  id: string;
  name: string;
}

/** The merchants to choose from, by name; an entry without an id is left out, one without a name shows its id. */
export function merchantOptions(listed: readonly Enterprise[]): MerchantOption[] {
  return listed
    .filter((e) => typeof e.id === 'string' && e.id !== '' && (e.kind === undefined || e.kind === 'merchant'))
    .map((e) => ({ id: e.id as string, name: text(e.name, e.id as string) }))
    .sort((a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
}

export const MERCHANT_REQUIRED = '请选择商户';

/** The owner members of a request, or why there are none. */
export function ownerOf(form: SettingsForm, view: string): { ownerType: OwnerType; enterpriseId?: string } | { message: string } {
  if (view !== 'platform') return { ownerType: 'enterprise' };
  if (form.ownerType === 'platform') return { ownerType: 'platform' };
  const enterpriseId = form.enterpriseId.trim();
  return enterpriseId === '' ? { message: MERCHANT_REQUIRED } : { ownerType: 'enterprise', enterpriseId };
}

export interface IntegrationSetting {
  id: string;
  ownerType: string;
  /** The owning enterprise, '' when the answer names none. */
  enterpriseId: string;
  /** Its name, '' when the answer does not give it. */
  enterpriseName: string;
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
    enterpriseId: text(r.enterpriseId, ''),
    enterpriseName: text(r.enterpriseName, ''),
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
    { label: '授权连接', value: formatCount(settings.length), hint: '已保存授权' },
    { label: '可拉取收益', value: formatCount(enabled), hint: '已启用连接', tone: enabled > 0 ? 'good' : 'warning' },
    { label: '平台默认', value: formatCount(settings.filter((s) => s.ownerType === 'platform').length), hint: '默认授权' },
    { label: '商户', value: formatCount(settings.filter((s) => s.ownerType === 'enterprise').length), hint: '商户单独授权' },
    { label: '广告源', value: formatCount(new Set(settings.map((s) => s.network)).size), hint: '已覆盖广告源' },
  ];
}

export interface SettingsForm {
  ownerType: OwnerType;
  /** The merchant a merchant's own credential is for (platform staff only). */
  enterpriseId: string;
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
  enterpriseId: '',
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

export function validateIntegrationSettingForm(form: SettingsForm, view: string): FormCheck<IntegrationSettingBody> {
  const network = form.settingNetwork.trim();
  const credentialRef = form.credentialRef.trim();
  const owner = ownerOf(form, view);
  const messages: string[] = [];
  if (network === '') messages.push('请填写广告源');
  if (credentialRef === '') messages.push('请填写已保存授权');
  if ('message' in owner) messages.push(owner.message);
  if (messages.length || 'message' in owner) return { ok: false, messages };
  return {
    ok: true,
    body: {
      ...owner,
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

export function validateAggregatorCredentialForm(form: SettingsForm, view: string): FormCheck<IntegrationCredentialBody> {
  const network = form.aggregatorNetwork.trim();
  const apiKey = form.apiKey.trim();
  const reportEndpoint = form.reportEndpoint.trim();
  const owner = ownerOf(form, view);
  const messages: string[] = [];
  if (network === '') messages.push('请填写广告源');
  if (apiKey === '') messages.push('请填写访问密钥');
  if (!isHttpsUrl(reportEndpoint)) messages.push('请填写以 HTTPS 开头的报表地址');
  if ('message' in owner) messages.push(owner.message);
  if (messages.length || 'message' in owner) return { ok: false, messages };
  return {
    ok: true,
    body: {
      ...owner,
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
