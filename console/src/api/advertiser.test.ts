import { describe, expect, it } from 'vitest';
import { advertiserOperations } from './advertiser';
import type { Http } from './http';

/** An Http that records each call and answers with the given body. */
function recording(answer: unknown) {
  const calls: [string, string, unknown?][] = [];
  const http: Http = {
    get: async (path) => (calls.push(['GET', path]), answer),
    post: async (path, body) => (calls.push(['POST', path, body]), answer),
    patch: async (path, body) => (calls.push(['PATCH', path, body]), answer),
    put: async (path, body) => (calls.push(['PUT', path, body]), answer),
    del: async (path) => (calls.push(['DELETE', path]), answer),
  };
  return { http, calls };
}

describe('setCampaignStatus', () => {
  it('posts the target status for the encoded id and reads the campaign in camelCase', async () => {
    const { http, calls } = recording({ id: 'cmp 1', status: 'active', total_spend: '0.500000', today_spend: '0.000000' });
    const campaign = await advertiserOperations(http).setCampaignStatus('cmp 1', 'active');
    expect(calls).toEqual([['POST', '/monetization/dsp/campaigns/cmp%201/status', { status: 'active' }]]);
    expect(campaign).toMatchObject({ id: 'cmp 1', status: 'active', totalSpend: '0.500000', todaySpend: '0.000000' });
  });
});
