import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MonetizationApiError } from '../../../api';
import { translateText } from '../../../frame/autotranslate/translate';
import MediationPage, { type MediationApi } from './MediationPage';

function fakeApi() {
  const known = new Set(['unit_1', 'unit_2']);
  const unknownUnit = (unit: string) => new MonetizationApiError(`ad unit ${unit} not found`, 404, null);
  return {
    getMediationRule: vi.fn(async (unit: string) => {
      if (!known.has(unit)) throw unknownUnit(unit);
      return unit === 'unit_1' ? { enabledNetworks: ['admob'], floorEcpm: '0.80' } : undefined;
    }),
    rankMediationNetworks: vi.fn(async ({ adUnitId }: { adUnitId: string }) => {
      if (!known.has(adUnitId)) throw unknownUnit(adUnitId);
      return [{ network: 'admob', ecpm: '2.100000', fillRate: '0.879883', score: 0.85 }];
    }),
    saveMediationRule: vi.fn(async () => ({})),
  };
}

/** The dialogs show their English messages through the zh-CN glossary. */
const zh = (text: string) => translateText(text, 'zh-CN');

describe('mediation page', { timeout: 60_000 }, () => {
  it('lets a wrong unit be corrected after the load failed', async () => {
    const api = fakeApi();
    const user = userEvent.setup({ delay: null });
    render(<MediationPage view="platform" api={api as unknown as MediationApi} />);
    expect(await screen.findByText('评分 0.85')).toBeTruthy();
    // the backend's six-decimal texts as money and a rate
    const ranked = screen.getByRole('list', { name: '广告源排序' });
    expect(ranked.textContent).toContain('eCPM $2.10');
    expect(ranked.textContent).toContain('填充率 87.99 %');
    expect(ranked.textContent).not.toMatch(/0\.879883|2\.100000/);

    const unit = screen.getByLabelText('广告位');
    await user.type(unit, 'unit_x');
    await user.click(screen.getByRole('button', { name: '重新排序' }));
    expect(await screen.findByText('ad unit unit_x not found')).toBeTruthy();

    await user.clear(unit);
    await user.type(unit, 'unit_2');
    await user.click(screen.getByRole('button', { name: '重新排序' }));
    expect(await screen.findByText('评分 0.85')).toBeTruthy();
    expect(api.rankMediationNetworks).toHaveBeenLastCalledWith(expect.objectContaining({ adUnitId: 'unit_2', country: 'US' }));

    // The dialog still opens and saves for the corrected unit.
    await user.click(screen.getByRole('button', { name: '保存规则' }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('这个广告位还没有保存排序规则')).toBeTruthy();
    const floor = within(dialog).getByLabelText('最低 eCPM');
    await user.type(floor, '-1');
    await user.click(within(dialog).getByRole('button', { name: '保存规则' }));
    expect(within(dialog).getByRole('alert').textContent).toBe(zh('最低 eCPM 必须是不小于 0 的数字'));
    expect(api.saveMediationRule).not.toHaveBeenCalled();
    await user.clear(floor);
    await user.type(floor, ' 0 ');
    await user.click(within(dialog).getByRole('button', { name: '保存规则' }));
    await waitFor(() => expect(api.saveMediationRule).toHaveBeenCalledWith({ adUnitId: 'unit_2', enabledNetworks: ['admob', 'adsense'], floorEcpm: '0' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByRole('status').textContent).toBe('已保存');
  });
});
