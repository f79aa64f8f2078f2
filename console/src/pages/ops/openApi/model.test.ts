import { describe, expect, it } from 'vitest';
import {
  canRedeliver,
  deliveryStatusColor,
  keyStatusColor,
  normalizeApiKeys,
  normalizeDeliveries,
  normalizeWebhooks,
  validateApiKeyForm,
  validateWebhookForm,
} from './model';

const NOW = new Date('2026-12-12T12:00:00Z');

describe('normalizeApiKeys', () => {
  it.each([
    ['no expiry', {}, 'active'],
    ['expiry in the past', { expiresAt: '2026-12-01T00:00:00Z' }, 'expired'],
    ['expiry in the future', { expiresAt: '2027-01-01T00:00:00Z' }, 'active'],
    ['snake_case expiry in the past', { expires_at: '2026-01-01' }, 'expired'],
    ['unparseable expiry', { expiresAt: 'next spring' }, 'active'],
    ['revokedAt set, whatever the expiry', { revokedAt: '2026-12-02T00:00:00Z', expiresAt: '2026-01-01T00:00:00Z' }, 'revoked'],
    ['revoked_at set', { revoked_at: '2026-12-02T00:00:00Z' }, 'revoked'],
    ['status revoked without revokedAt', { status: 'revoked' }, 'revoked'],
    ['another sent status is ignored', { status: 'disabled' }, 'active'],
    ['blank revokedAt does not count', { revokedAt: '  ' }, 'active'],
  ])('%s', (_, record, status) => {
    expect(normalizeApiKeys([record], NOW)[0].status).toBe(status);
  });

  it('fills fallbacks by position and keeps only non-blank scopes', () => {
    expect(normalizeApiKeys([{ id: 'key_1', name: 'A', key_prefix: 'lmk_1', scopes: ['a:b:c', '', 3] }, 'junk'], NOW)).toEqual([
      { id: 'key_1', name: 'A', keyPrefix: 'lmk_1', scopes: ['a:b:c'], status: 'active', expiresAt: undefined, createdAt: undefined },
      { id: 'key-2', name: '未命名密钥', keyPrefix: '--', scopes: [], status: 'active', expiresAt: undefined, createdAt: undefined },
    ]);
    expect(normalizeApiKeys({ items: [] }, NOW)).toEqual([]);
  });

  it('colours the three states', () => {
    expect(['active', 'expired', 'revoked'].map((s) => keyStatusColor(s as 'active'))).toEqual(['success', 'warning', 'danger']);
  });
});

describe('normalizeWebhooks', () => {
  it.each([
    ['no flag counts as active', {}, true],
    ['isActive false', { isActive: false }, false],
    ['is_active 0', { is_active: 0 }, false],
    ['is_active 1', { is_active: 1 }, true],
  ])('%s', (_, record, active) => {
    const [row] = normalizeWebhooks([record]);
    expect(row.isActive).toBe(active);
    expect(row.status).toBe(active ? 'active' : 'disabled');
  });

  it('fills fallbacks', () => {
    expect(normalizeWebhooks([{ events: ['a.b', ' '], updated_at: '2026-12-01' }])[0]).toMatchObject({
      id: 'webhook-1',
      url: '--',
      events: ['a.b'],
      updatedAt: '2026-12-01',
    });
  });
});

describe('normalizeDeliveries', () => {
  it.each([
    ['complete', { id: 'd1', event: 'x.y', status: 'success', attempts: 1, statusCode: 200, createdAt: 't' }, { id: 'd1', event: 'x.y', status: 'success', attempts: 1, statusCode: 200, createdAt: 't' }],
    ['nothing', {}, { id: 'delivery-1', event: '--', status: 'unknown', attempts: 0, statusCode: undefined, createdAt: undefined }],
    ['attempts as text, snake_case code', { attempts: '3', status_code: '503' }, { attempts: 3, statusCode: 503 }],
    ['attempts unreadable, code null', { attempts: 'many', statusCode: null }, { attempts: 0, statusCode: undefined }],
    ['code not finite', { statusCode: 'abc' }, { statusCode: undefined }],
    ['refused before sending', { status: 'failed', statusCode: null, error: 'refused: target address is private (10.0.0.5)' }, { statusCode: undefined, error: 'refused: target address is private (10.0.0.5)' }],
  ])('%s', (_, record, expected) => {
    expect(normalizeDeliveries([record])[0]).toMatchObject(expected);
  });

  it('colours and redelivery by status', () => {
    expect(['success', 'failed', 'unknown', 'queued'].map(deliveryStatusColor)).toEqual(['success', 'danger', 'warning', 'warning']);
    const [failed, ok] = normalizeDeliveries([{ status: 'failed' }, { status: 'success' }]);
    expect([canRedeliver(failed), canRedeliver(ok)]).toEqual([true, false]);
  });
});

describe('validateApiKeyForm', () => {
  it.each([
    ['initial values', { name: 'Reporting key', scopes: 'monetization:revenue:read', expiry: '' }, { ok: true, body: { name: 'Reporting key', scopes: ['monetization:revenue:read'] } }],
    ['expiry sent trimmed', { name: ' K ', scopes: 'a, b a', expiry: ' 2027-01-01T00:00:00Z ' }, { ok: true, body: { name: 'K', scopes: ['a', 'b'], expiresAt: '2027-01-01T00:00:00Z' } }],
    ['empty scopes', { name: 'K', scopes: ' , ', expiry: '' }, { ok: false, messages: ['At least one scope is required'] }],
    ['both missing', { name: ' ', scopes: '', expiry: '' }, { ok: false, messages: ['Name is required', 'At least one scope is required'] }],
  ])('%s', (_, form, expected) => {
    expect(validateApiKeyForm(form)).toEqual(expected);
  });
});

describe('validateWebhookForm', () => {
  const base = { url: 'https://h.example/x', events: 'a.b', secret: '', isActive: true };
  it.each([
    ['no secret leaves it out', base, { ok: true, body: { url: 'https://h.example/x', events: ['a.b'], isActive: true } }],
    ['a typed secret is sent trimmed', { ...base, secret: ' s3 ' }, { ok: true, body: { url: 'https://h.example/x', events: ['a.b'], isActive: true, secret: 's3' } }],
    ['plain http accepted', { ...base, url: ' http://127.0.0.1:9/h ' }, { ok: true, body: { url: 'http://127.0.0.1:9/h', events: ['a.b'], isActive: true } }],
    ['ftp refused', { ...base, url: 'ftp://host' }, { ok: false, messages: ['Webhook URL must start with http:// or https://'] }],
    ['upper-case scheme refused', { ...base, url: 'HTTPS://host' }, { ok: false, messages: ['Webhook URL must start with http:// or https://'] }],
    ['no events', { ...base, events: ' ' }, { ok: false, messages: ['At least one event is required'] }],
  ])('%s', (_, form, expected) => {
    expect(validateWebhookForm(form)).toEqual(expected);
  });
});
