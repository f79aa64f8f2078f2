import { describe, expect, it } from 'vitest';
import {
  campaignControls,
  campaignMetrics,
  chainCreatedId,
  directFillLabel,
  directFillResult,
  INITIAL_CAMPAIGN_FORM,
  launchAction,
  listFilters,
  validateAdForm,
  validateAdGroupForm,
  validateCampaignForm,
  validateDirectFillCheck,
  validateSpendDeduction,
  type CampaignForm,
} from './model';

const form = (change: Partial<CampaignForm> = {}): CampaignForm => ({ ...INITIAL_CAMPAIGN_FORM, ...change });

describe('campaign form checks', () => {
  it('sends "新广告活动" as draft with bid 1.00 and no blank budgets', () => {
    expect(validateCampaignForm(form())).toEqual({ ok: true, body: { name: '新广告活动', bid: '1.00', status: 'draft' } });
    expect(validateCampaignForm(form({ campaignName: ' Spring ', dailyBudget: ' 10 ', totalBudget: '100' }))).toEqual({
      ok: true,
      body: { name: 'Spring', bid: '1.00', status: 'draft', dailyBudget: '10', totalBudget: '100' },
    });
  });

  it.each([
    [{ campaignName: '   ' }, ['Name is required']],
    [{ campaignBid: '0' }, ['Bid must be positive']],
    [{ campaignBid: 'abc' }, ['Bid must be positive']],
    [{ campaignName: ' ', campaignBid: '' }, ['Name is required', 'Bid must be positive']],
  ])('%j is refused with %j', (change, messages) => {
    expect(validateCampaignForm(form(change))).toEqual({ ok: false, messages });
  });

  it('checks ad groups: campaign first, optional bid', () => {
    expect(validateAdGroupForm(form({ campaignId: ' cmp_1 ' }))).toEqual({
      ok: true,
      body: { campaignId: 'cmp_1', name: '默认投放组', status: 'active' },
    });
    expect(validateAdGroupForm(form({ campaignId: 'c', adGroupBid: '2.5' }))).toMatchObject({ body: { bid: '2.5' } });
    expect(validateAdGroupForm(form({ adGroupName: ' ', adGroupBid: '-1' }))).toEqual({
      ok: false,
      messages: ['Campaign is required', 'Name is required', 'Bid must be positive'],
    });
  });

  it.each([
    ['ftp://x.example', false],
    ['HTTPS://x.example', false],
    ['  https://x.example/a ', true],
    ['http://x.example', true],
  ])('landing URL %j passes: %j', (landingUrl, passes) => {
    const checked = validateAdForm(form({ adGroupId: 'ag', creativeId: 'cr', landingUrl }));
    expect(checked.ok).toBe(passes);
    if (!checked.ok) expect(checked.messages).toEqual(['Landing URL must start with http:// or https://']);
    else expect(checked.body.landingUrl).toBe(landingUrl.trim());
  });

  it('asks for the ad group before the creative', () => {
    expect(validateAdForm(form())).toEqual({
      ok: false,
      messages: ['Ad group is required', 'Creative is required', 'Landing URL must start with http:// or https://'],
    });
  });
});

describe('spend deduction', () => {
  const filled = form({ campaignId: ' cmp_1 ', adGroupId: 'ag_1', adId: 'ad_1' });

  it('sends the ids as typed and the amount trimmed', () => {
    expect(validateSpendDeduction({ ...filled, spend: ' 0.5 ' }, '2026-12-13')).toEqual({
      ok: true,
      body: { campaignId: ' cmp_1 ', adGroupId: 'ag_1', adId: 'ad_1', spend: '0.5', date: '2026-12-13' },
    });
  });

  it.each([
    [{ spend: '0' }, '2026-12-13', ['Spend must be positive']],
    [{ spend: '0.1234567' }, '2026-12-13', ['Spend may have at most 6 decimals']],
    [{ campaignId: ' ', adId: '' }, '', ['Campaign is required', 'Ad is required', 'Date is required']],
  ])('%j on %j is refused with %j', (change, date, messages) => {
    expect(validateSpendDeduction({ ...filled, ...change }, date)).toEqual({ ok: false, messages });
  });
});

describe('direct fill check', () => {
  it('asks for unit_1 in the US when no unit is typed', () => {
    expect(validateDirectFillCheck('', '2026-12-13T10:00:00.000Z')).toEqual({
      ok: true,
      body: { adUnitId: 'unit_1', country: 'US', ts: '2026-12-13T10:00:00.000Z' },
    });
    expect(validateDirectFillCheck('  ', 't')).toEqual({ ok: false, messages: ['Ad unit is required'] });
    expect(validateDirectFillCheck('u', '')).toEqual({ ok: false, messages: ['Timestamp is required'] });
  });

  it.each([
    [{ status: 'filled', id: 'ad_1' }, '可投放'],
    [{ status: 'no_fill', id: null }, '无可投放广告'],
    [{ status: 'held', id: 'ad_1' }, 'held'],
    [{ id: 'ad_1' }, 'ad_1'],
    [{}, '已选择'],
    ['text', '已选择'],
  ])('result %j reads %j', (response, label) => {
    expect(directFillLabel(directFillResult(response))).toBe(label);
  });
});

describe('chained ids', () => {
  it('feeds a created campaign into the campaign ID and an ad group into the ad group ID', () => {
    const afterCampaign = chainCreatedId(form(), 'campaign', { id: 'cmp_9' });
    expect(afterCampaign.campaignId).toBe('cmp_9');
    expect(campaignControls(afterCampaign)[0]).toMatchObject({ status: '已关联', tone: 'good' });
    expect(listFilters(afterCampaign).adGroups).toEqual({ campaignId: 'cmp_9', limit: 20 });
    const afterGroup = chainCreatedId(afterCampaign, 'adGroup', { id: 'ag_9' });
    expect(afterGroup).toMatchObject({ campaignId: 'cmp_9', adGroupId: 'ag_9' });
    expect(listFilters(afterGroup).ads).toEqual({ adGroupId: 'ag_9', limit: 20 });
  });

  it('keeps the form when the answer has no id, and never moves ids for an ad', () => {
    const start = form({ campaignId: 'cmp_1' });
    expect(chainCreatedId(start, 'campaign', null)).toBe(start);
    expect(chainCreatedId(start, 'campaign', { name: 'x' })).toBe(start);
    expect(chainCreatedId(start, 'ad', { id: 'ad_1' })).toBe(start);
  });
});

describe('strips and rows', () => {
  it('follows the form live', () => {
    expect(campaignControls(form()).map((i) => [i.status, i.tone])).toEqual([
      ['草稿', 'warning'],
      ['未设置', 'neutral'],
      ['待补充', 'neutral'],
    ]);
    expect(campaignControls(form({ totalBudget: '5', creativeId: 'cr' })).map((i) => i.status)).toEqual(['草稿', '已设置', '处理中']);
  });

  it('sums budgets and spend, counting unusable values as 0', () => {
    const campaigns = [
      { id: 'a', status: 'active', dailyBudget: '10.5', totalSpend: '1.25' },
      { id: 'b', status: 'draft', dailyBudget: 'abc', totalSpend: '2' },
      { id: 'c', status: 'paused', dailyBudget: null },
    ];
    const items = campaignMetrics({ campaigns, adGroups: [], ads: [] });
    expect(items.map((i) => [i.label, i.value, i.hint, i.tone])).toEqual([
      ['广告活动', '3', '1 个投放中', 'good'],
      ['每日预算', '$10.50', '已设置上限', undefined],
      ['累计消耗', '$3.25', '直接投放消耗', undefined],
      ['投放组', '0', '定向设置', undefined],
      ['广告', '0', '可投放素材', undefined],
    ]);
    expect(campaignMetrics({ campaigns: [], adGroups: [], ads: [] })[0].tone).toBe('neutral');
  });

  it.each([
    ['draft', { label: '上线', target: 'active' }],
    ['paused', { label: '上线', target: 'active' }],
    ['active', { label: '暂停', target: 'paused' }],
    ['archived', null],
    [undefined, null],
  ])('a %j campaign offers %j', (status, action) => {
    expect(launchAction(status)).toEqual(action);
  });
});
