/** Open API keys, webhook subscriptions and their deliveries as the page shows them, and the two form checks. */
import { type ChipColor, splitListText, toNumber, type FormCheck } from '../../../frame/format';
import type { OpenApiKeyBody, WebhookSubscriptionBody } from '../../../api';
import { checked, flagOf, recordsOf, textEntries, textOf } from '../formCheck';

export type KeyStatus = 'active' | 'expired' | 'revoked';

export interface ApiKeyRow {
  id: string;
  name: string;
  keyPrefix: string;
  scopes: string[];
  status: KeyStatus;
  expiresAt?: string;
  createdAt?: string;
  revokedAt?: string;
}

export interface WebhookRow {
  id: string;
  url: string;
  events: string[];
  isActive: boolean;
  status: 'active' | 'disabled';
  createdAt?: string;
  updatedAt?: string;
}

export interface DeliveryRow {
  id: string;
  event: string;
  status: string;
  attempts: number;
  statusCode?: number;
  /** Why the service did not send it or what went wrong, e.g. a refused internal address. */
  error?: string;
  createdAt?: string;
}

export const INITIAL_KEY_NAME = 'Reporting key';
export const INITIAL_KEY_SCOPES = 'monetization:revenue:read';
export const KEY_EXPIRY_PLACEHOLDER = '2026-12-31T00:00:00.000Z';
export const INITIAL_WEBHOOK_EVENTS = 'monetization.revenue.available';

function keyStatus(record: Record<string, unknown>, expiresAt: string | undefined, now: Date): KeyStatus {
  if (textOf(record.revokedAt, record.revoked_at) !== undefined || record.status === 'revoked') return 'revoked';
  if (expiresAt !== undefined) {
    const expiry = Date.parse(expiresAt);
    if (Number.isFinite(expiry) && expiry < now.getTime()) return 'expired';
  }
  return 'active';
}

/** Keys in received order, their status computed against `now` (an unreadable expiry never expires a key). */
export function normalizeApiKeys(list: unknown, now: Date): ApiKeyRow[] {
  return recordsOf(list).map((record, index) => {
    const expiresAt = textOf(record.expiresAt, record.expires_at);
    return {
      id: textOf(record.id) ?? `key-${index + 1}`,
      name: textOf(record.name) ?? '未命名密钥',
      keyPrefix: textOf(record.keyPrefix, record.key_prefix) ?? '--',
      scopes: textEntries(record.scopes),
      status: keyStatus(record, expiresAt, now),
      expiresAt,
      createdAt: textOf(record.createdAt, record.created_at),
      revokedAt: textOf(record.revokedAt, record.revoked_at),
    };
  });
}

export function normalizeWebhooks(list: unknown): WebhookRow[] {
  return recordsOf(list).map((record, index) => {
    const isActive = flagOf(record.isActive, record.is_active);
    return {
      id: textOf(record.id) ?? `webhook-${index + 1}`,
      url: textOf(record.url) ?? '--',
      events: textEntries(record.events),
      isActive,
      status: isActive ? 'active' : 'disabled',
      createdAt: textOf(record.createdAt, record.created_at),
      updatedAt: textOf(record.updatedAt, record.updated_at),
    };
  });
}

export function normalizeDeliveries(list: unknown): DeliveryRow[] {
  return recordsOf(list).map((record, index) => {
    const code = optionalNumber(record.statusCode ?? record.status_code);
    return {
      id: textOf(record.id) ?? `delivery-${index + 1}`,
      event: textOf(record.event) ?? '--',
      status: textOf(record.status) ?? 'unknown',
      attempts: toNumber(record.attempts),
      statusCode: code,
      error: textOf(record.error),
      createdAt: textOf(record.createdAt, record.created_at),
    };
  });
}

/** A number or numeric text as a finite number; anything else (missing, blank, null) is absent. */
function optionalNumber(value: unknown): number | undefined {
  if (typeof value !== 'number' && !(typeof value === 'string' && value.trim() !== '')) return undefined;
  const n = Number(value);
  return Number.isFinite(n) ? n : undefined;
}

export function keyStatusColor(status: KeyStatus): ChipColor {
  return status === 'active' ? 'success' : status === 'expired' ? 'warning' : 'danger';
}

export function deliveryStatusColor(status: string): ChipColor {
  return status === 'success' ? 'success' : status === 'failed' ? 'danger' : 'warning';
}

/** Only a delivery that gave up can be sent again. */
export function canRedeliver(delivery: DeliveryRow): boolean {
  return delivery.status === 'failed';
}

export interface ApiKeyForm {
  name: string;
  scopes: string;
  expiry: string;
}

export function validateApiKeyForm(form: ApiKeyForm): FormCheck<OpenApiKeyBody> {
  const name = form.name.trim();
  const scopes = splitListText(form.scopes);
  const messages: string[] = [];
  if (name === '') messages.push('Name is required');
  if (scopes.length === 0) messages.push('At least one scope is required');
  const expiresAt = form.expiry.trim();
  return checked(messages, () => (expiresAt === '' ? { name, scopes } : { name, scopes, expiresAt }));
}

export interface WebhookForm {
  url: string;
  events: string;
  secret: string;
  isActive: boolean;
}

export function validateWebhookForm(form: WebhookForm): FormCheck<WebhookSubscriptionBody> {
  const url = form.url.trim();
  const events = splitListText(form.events);
  const messages: string[] = [];
  if (!url.startsWith('http://') && !url.startsWith('https://')) messages.push('Webhook URL must start with http:// or https://');
  if (events.length === 0) messages.push('At least one event is required');
  const secret = form.secret.trim();
  // Without a new secret the stored one stays: the member is left out, never sent empty.
  return checked(messages, () => (secret === '' ? { url, events, isActive: form.isActive } : { url, events, isActive: form.isActive, secret }));
}
