import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MonetizationApiError } from '../../../api';
import { translateText } from '../../../frame/autotranslate/translate';
import CampaignsPage, { type CampaignsApi } from './CampaignsPage';

function fakeApi() {
  const campaigns = [{ id: 'cmp_1', name: 'Spring', status: 'draft', bid: '1.000000', todaySpend: '0.000000', totalSpend: '1234.500000', currency: 'USD' }];
  const api = {
    listCampaigns: vi.fn(async () => campaigns),
    listAdGroups: vi.fn(async () => [{ id: 'ag_1', name: 'G', campaignId: 'cmp_1', campaignName: 'Spring', status: 'active' }]),
    listDirectAds: vi.fn(async () => [{ id: 'ad_1', adGroupId: 'ag_1', adGroupName: 'G', creativeId: 'cr_1', landingUrl: 'https://b.example', status: 'active' }]),
    createCampaign: vi.fn(async () => ({ id: 'cmp_new' })),
    createAdGroup: vi.fn(async () => ({ id: 'ag_new' })),
    createAd: vi.fn(async () => ({ id: 'ad_new' })),
    deductDirectSpend: vi.fn(async () => {
      throw new MonetizationApiError('insufficient prepaid balance', 409, null);
    }),
    selectDirectFill: vi.fn(async () => ({ status: 'filled', id: 'ad_1' })),
    setCampaignStatus: vi.fn(async () => ({})),
  };
  return api;
}

const now = () => new Date('2026-12-13T10:00:00.000Z');

/** The dialogs show their English messages through the zh-CN glossary. */
const zh = (text: string) => translateText(text, 'zh-CN');

describe('campaigns page', { timeout: 60_000 }, () => {
  it('chains the created ids into the next forms and the list filters', async () => {
    const api = fakeApi();
    const user = userEvent.setup({ delay: null });
    render(<CampaignsPage view="advertiser" api={api as unknown as CampaignsApi} now={now} />);
    await user.click(await screen.findByRole('button', { name: '打开上线表单' }));
    const dialog = await screen.findByRole('dialog');
    await user.type(within(dialog).getByLabelText('活动名称'), 'Launch');
    await user.click(within(dialog).getByRole('button', { name: '创建广告活动' }));
    await waitFor(() => expect(within(dialog).getByLabelText('活动 ID')).toHaveProperty('value', 'cmp_new'));
    expect(api.createCampaign).toHaveBeenCalledWith({ name: 'Launch', bid: '1.00', status: 'draft' });
    await waitFor(() => expect(api.listAdGroups).toHaveBeenLastCalledWith({ campaignId: 'cmp_new', limit: 20 }));

    await user.click(within(dialog).getByRole('button', { name: '创建投放组' }));
    await waitFor(() => expect(api.listDirectAds).toHaveBeenLastCalledWith({ adGroupId: 'ag_new', limit: 20 }));
    expect(api.createAdGroup).toHaveBeenCalledWith({ campaignId: 'cmp_new', name: '默认投放组', status: 'active' });

    // A refused form sends nothing and says why, inside the open dialog.
    await user.click(within(dialog).getByRole('button', { name: '创建广告' }));
    expect(within(dialog).getByRole('alert').textContent).toBe(zh('Creative is required'));
    expect(api.createAd).not.toHaveBeenCalled();

    // Spend with blanks around the amount goes out trimmed; the backend's refusal is shown.
    await user.type(within(dialog).getByLabelText('广告 ID'), 'ad_1');
    const spend = within(dialog).getByLabelText('消耗金额');
    await user.clear(spend);
    await user.type(spend, ' 0.5 ');
    await user.click(within(dialog).getByRole('button', { name: '记录消耗' }));
    await waitFor(() => expect(within(dialog).getByRole('alert').textContent).toBe(zh('insufficient prepaid balance')));
    expect(api.deductDirectSpend).toHaveBeenCalledWith({ campaignId: 'cmp_new', adGroupId: 'ag_new', adId: 'ad_1', spend: '0.5', date: '2026-12-13' });

    await user.click(within(dialog).getByRole('button', { name: '预览可投放状态' }));
    await waitFor(() => expect(dialog.querySelector('[data-direct-fill]')?.textContent).toBe('可投放状态 可投放'));
    expect(api.selectDirectFill).toHaveBeenCalledWith({ adUnitId: 'unit_1', country: 'US', ts: '2026-12-13T10:00:00.000Z' });
  });

  it('shows money as money and names the campaign and ad group a row belongs to', async () => {
    render(<CampaignsPage view="advertiser" api={fakeApi() as unknown as CampaignsApi} now={now} />);
    const campaigns = await screen.findByRole('region', { name: '广告活动' });
    expect(campaigns.textContent).toContain('出价 $1.00');
    expect(campaigns.textContent).toContain('今日消耗 $0.00 / 累计 $1,234.50');
    expect(campaigns.textContent).not.toMatch(/\.000000/);
    const group = within(screen.getByRole('region', { name: '投放组' })).getByRole('listitem');
    expect(within(group).getByText('Spring').getAttribute('translate')).toBe('no');
    expect(within(group).getByText('cmp_1').getAttribute('translate')).toBe('no');
    const ad = within(screen.getByRole('region', { name: '广告' })).getByRole('listitem');
    expect(within(ad).getByText('G')).toBeTruthy();
    expect(within(ad).getByText('ag_1')).toBeTruthy();
  });

  it('launches a draft campaign from its row and reloads', async () => {
    const api = fakeApi();
    const user = userEvent.setup({ delay: null });
    render(<CampaignsPage view="advertiser" api={api as unknown as CampaignsApi} now={now} />);
    await user.click(await screen.findByRole('button', { name: '上线 Spring' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('已上线'));
    expect(api.setCampaignStatus).toHaveBeenCalledWith('cmp_1', 'active');
    expect(api.listCampaigns).toHaveBeenCalledTimes(2);
  });
});
