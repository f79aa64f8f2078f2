import { describe, expect, it } from 'vitest';
import { rechargeLine, validateRecharge } from './model';

describe('recharge amount', () => {
  it.each([
    ['100.000000', { ok: true, body: { amount: '100.000000', currency: 'USD' } }],
    ['100.00', { ok: true, body: { amount: '100.00', currency: 'USD' } }],
    [' 100 ', { ok: true, body: { amount: '100', currency: 'USD' } }],
    ['', { ok: false, messages: ['Amount must be positive'] }],
    ['0', { ok: false, messages: ['Amount must be positive'] }],
    ['-5', { ok: false, messages: ['Amount must be positive'] }],
    ['1e5', { ok: false, messages: ['Amount must be positive'] }],
    ['1.0000001', { ok: false, messages: ['Amount may have at most 6 decimals'] }],
  ])('%j gives %j', (text, checked) => {
    expect(validateRecharge(text)).toEqual(checked);
  });
});

describe('recharge line', () => {
  it.each([
    [{ status: 'succeeded', currency: 'USD' }, '充值状态 成功'],
    [{ status: 'on_hold' }, '充值状态 on_hold'],
    [{ currency: 'USD' }, '充值状态 已记录（USD）'],
    [{}, '充值状态 已记录'],
    ['ok', '充值状态 已记录'],
    [undefined, '充值状态 已记录'],
  ])('%j reads %j', (response, line) => {
    expect(rechargeLine(response)).toBe(line);
  });

  it('says a recharge was credited without payment, never that a payment succeeded', () => {
    const answer = { status: 'succeeded', currency: 'USD', paymentChannel: 'none', note: 'credited without payment: the reference backend has no payment channel' };
    const line = rechargeLine(answer);
    expect(line).toBe('充值状态 已入账 · 参考后端无支付渠道');
    expect(line).not.toMatch(/succeeded|支付成功|成功/);
  });
});
