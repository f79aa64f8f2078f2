/**
 * The ad networks the platform can connect, as the registry and the accounts
 * page read them. The service's records may leave fields out; every reader
 * here gives a fixed fallback so that a loose record never breaks a page.
 */
import { formatCount } from '../../../frame/format';
import type { MetricItem } from '../../../frame/kit';
import { CREDENTIAL_FIELD_HELP, CREDENTIAL_FIELD_LABELS } from './labels';

export type CredentialFieldType = 'text' | 'password' | 'url' | 'oauth';

/** One entry of a network's credential schema, which is also the link form's schema. */
export interface CredentialField {
  fieldCode: string;
  label: string;
  type: CredentialFieldType;
  required: boolean;
  helpText?: string;
  /** Asks the caller to draw the field itself. */
  customComponent?: boolean;
}

export interface NetworkRecord {
  network: string;
  authType: string;
  supportedPlacements: string[];
  supportedCurrencies: string[];
  credentialSchema: CredentialField[];
  revenueGranularity: string;
}

export const DEFAULT_GRANULARITY = 'account-daily';
export const DEFAULT_CURRENCY = 'USD';
const FIELD_TYPES: readonly CredentialFieldType[] = ['text', 'password', 'url', 'oauth'];

type Loose = Record<string, unknown>;

function asLoose(value: unknown): Loose {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Loose) : {};
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function textList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string' && item !== '') : [];
}

/** The records of a list answer: a JSON array, or an object holding it in `items`. */
export function recordsOf(response: unknown): Loose[] {
  const list = Array.isArray(response) ? response : asLoose(response).items;
  return Array.isArray(list) ? list.map(asLoose) : [];
}

/** A credential field, or nothing for an entry without a field code (such entries are not drawn). */
export function toCredentialField(entry: unknown): CredentialField | null {
  const record = asLoose(entry);
  const fieldCode = text(record.fieldCode ?? record.field_code).trim();
  if (fieldCode === '') return null;
  const type = text(record.type);
  const helpText = CREDENTIAL_FIELD_HELP[fieldCode] ?? text(record.helpText ?? record.help_text);
  const field: CredentialField = {
    fieldCode,
    // the network's own label is English; the field's word is used where there is one
    label: CREDENTIAL_FIELD_LABELS[fieldCode] ?? (text(record.label) || fieldCode),
    type: (FIELD_TYPES as readonly string[]).includes(type) ? (type as CredentialFieldType) : 'text',
    required: record.required === true,
  };
  if (helpText !== '') field.helpText = helpText;
  if (record.customComponent ?? record.custom_component) field.customComponent = true;
  return field;
}

export function toNetwork(entry: unknown, position: number): NetworkRecord {
  const record = asLoose(entry);
  const schema = Array.isArray(record.credentialSchema) ? record.credentialSchema : [];
  return {
    network: text(record.network) || `network-${position + 1}`,
    authType: text(record.authType),
    supportedPlacements: textList(record.supportedPlacements),
    supportedCurrencies: textList(record.supportedCurrencies),
    credentialSchema: schema.map(toCredentialField).filter((field): field is CredentialField => field !== null),
    revenueGranularity: text(record.revenueGranularity) || DEFAULT_GRANULARITY,
  };
}

export function normalizeNetworks(response: unknown): NetworkRecord[] {
  return recordsOf(response).map(toNetwork);
}

function distinctCount(lists: readonly string[][]): number {
  return new Set(lists.flat()).size;
}

/** The registry's five metrics. */
export function registryMetrics(networks: readonly NetworkRecord[]): MetricItem[] {
  const count = networks.length;
  return [
    { label: '广告源', value: formatCount(count), hint: '已接入来源', tone: count > 0 ? 'good' : 'warning' },
    { label: '开放授权', value: formatCount(networks.filter((n) => n.authType === 'oauth').length), hint: '使用已保存授权' },
    { label: '密钥授权', value: formatCount(networks.filter((n) => n.authType === 'api_key').length), hint: '服务端保存密钥' },
    { label: '广告位形式', value: formatCount(distinctCount(networks.map((n) => n.supportedPlacements))), hint: '可展示形式' },
    { label: '结算币种', value: formatCount(distinctCount(networks.map((n) => n.supportedCurrencies))), hint: '收益结算' },
  ];
}

/** What one row of the capability table shows besides the network itself. */
export interface CapabilityRow {
  placementChips: string[];
  fieldsText: string;
  requiredText: string;
  currenciesText: string;
}

export const MAX_PLACEMENT_CHIPS = 4;

export function capabilityRow(network: NetworkRecord): CapabilityRow {
  const required = network.credentialSchema.filter((field) => field.required).length;
  return {
    placementChips: network.supportedPlacements.slice(0, MAX_PLACEMENT_CHIPS),
    fieldsText: `${formatCount(network.credentialSchema.length)} 项信息`,
    requiredText: `${formatCount(required)} 项必填`,
    currenciesText: network.supportedCurrencies.length > 0 ? network.supportedCurrencies.join(', ') : DEFAULT_CURRENCY,
  };
}
