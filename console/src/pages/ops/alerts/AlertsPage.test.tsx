import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import AlertsPage, { type AlertsPageApi } from './AlertsPage';

function fakeApi() {
  return {
    listAlertRules: vi.fn(async () => [
      { id: 'ar_1', metric: 'fee_received', op: 'lt', threshold: 100, windowSpec: '1d', channels: ['inapp'], enabled: true },
      { id: 'ar_2', metric: 'rate_fill', op: 'lt', threshold: '0.5', windowSpec: '7d', channels: [], enabled: false },
    ]),
    listAlertChannelRoutes: vi.fn(async () => [{ id: 'rt_1', channel: 'email', target: 'finance@lumora.example' }]),
    createAlertRule: vi.fn(async () => ({})),
    updateAlertRule: vi.fn(async () => ({})),
    setAlertRuleEnabled: vi.fn(async () => ({})),
    scanAlerts: vi.fn(async () => ({ scanned: 1, skipped: 1, failed: 0 })),
    upsertAlertChannelRoute: vi.fn(async () => ({})),
  };
}

function renderPage(api = fakeApi()) {
  render(<AlertsPage view="platform" api={api as unknown as AlertsPageApi} />);
  return { api, user: userEvent.setup({ delay: null }) };
}

describe('alerts page', { timeout: 30_000 }, () => {
  it('saves an edited rule with its numeric threshold kept, and refuses letters', async () => {
    const { api, user } = renderPage();
    expect(await screen.findByText('净收入 低于 100，周期 1 天')).toBeTruthy();
    expect(screen.getByText('未设置通知方式')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: '编辑规则 ar_1' }));
    const dialog = await screen.findByRole('dialog', { name: '编辑预警规则' });
    await user.click(within(dialog).getByRole('button', { name: '保存规则' }));
    await waitFor(() =>
      expect(api.updateAlertRule).toHaveBeenCalledWith('ar_1', { metric: 'fee_received', op: 'lt', threshold: '100', windowSpec: '1d', channels: ['inapp'], enabled: true }),
    );

    await user.click(await screen.findByRole('button', { name: '新增预警规则' }));
    const fresh = await screen.findByRole('dialog', { name: '新增预警规则' });
    const threshold = within(fresh).getByLabelText('阈值');
    await user.clear(threshold);
    await user.type(threshold, 'abc');
    await user.click(within(fresh).getByRole('button', { name: '新增规则' }));
    expect(within(fresh).getByRole('alert').textContent).toBe('阈值必须是数字');
    expect(api.createAlertRule).not.toHaveBeenCalled();
  });

  it('creates a change rule through the form and lists change rules in words', async () => {
    const api = fakeApi();
    api.listAlertRules.mockResolvedValue([
      { id: 'ar_1', metric: 'fee_received', op: 'lt', threshold: 100, windowSpec: '1d', channels: ['inapp'], enabled: true },
      { id: 'ar_3', kind: 'change', metric: 'fee_received', op: 'lt', threshold: '20', direction: 'fall', changePercent: '20', windowSpec: '1d', channels: ['inapp'], enabled: true },
    ] as never);
    const { user } = renderPage(api);
    expect(await screen.findByText('净收入 日环比降幅超过 20 %，周期 1 天')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: '新增预警规则' }));
    const dialog = await screen.findByRole('dialog', { name: '新增预警规则' });
    await user.click(within(dialog).getByRole('button', { name: '环比变化' }));
    expect(within(dialog).queryByLabelText('阈值')).toBeNull();
    await user.click(within(dialog).getByRole('button', { name: '增幅超过' }));
    const percent = within(dialog).getByLabelText('变化幅度（%）');
    await user.clear(percent);
    await user.type(percent, '-5');
    await user.click(within(dialog).getByRole('button', { name: '新增规则' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('变化幅度必须大于 0');
    expect(api.createAlertRule).not.toHaveBeenCalled();

    await user.clear(percent);
    await user.type(percent, '35');
    await user.click(within(dialog).getByRole('button', { name: '新增规则' }));
    await waitFor(() =>
      expect(api.createAlertRule).toHaveBeenCalledWith({ kind: 'change', metric: 'fee_received', direction: 'rise', changePercent: '35', windowSpec: '1d', channels: ['inapp'], enabled: true }),
    );

    // Editing the change rule opens on its own direction and percentage.
    await user.click(await screen.findByRole('button', { name: '编辑规则 ar_3' }));
    const edit = await screen.findByRole('dialog', { name: '编辑预警规则' });
    expect(within(edit).getByRole('button', { name: '降幅超过' }).getAttribute('aria-pressed')).toBe('true');
    expect((within(edit).getByLabelText('变化幅度（%）') as HTMLInputElement).value).toBe('20');
  });

  it('disables a rule and shows the scan counters', async () => {
    const { api, user } = renderPage();
    await user.click(await screen.findByRole('button', { name: '停用规则 ar_1' }));
    await waitFor(() => expect(api.setAlertRuleEnabled).toHaveBeenCalledWith('ar_1', false));
    expect(await screen.findByText('已保存')).toBeTruthy();
    await user.click(await screen.findByRole('button', { name: '立即检查' }));
    await waitFor(() => expect(document.querySelector('[data-scan-counter="fired"]')?.textContent).toBe('--'));
    expect(document.querySelector('[data-scan-counter="scanned"]')?.textContent).toBe('1');
  });

  it('opens the route drawer with the saved target and saves it unchanged; a blank target is refused', async () => {
    const { api, user } = renderPage();
    await user.click(await screen.findByRole('button', { name: '通知方式' }));
    const drawer = await screen.findByRole('dialog');
    const target = within(drawer).getByLabelText(/接收地址/) as HTMLInputElement;
    expect(target.value).toBe('finance@lumora.example');
    expect(target.placeholder).toBe('finance@example.com');
    await user.clear(target);
    await user.click(within(drawer).getByRole('button', { name: '保存通知方式' }));
    expect(within(drawer).getByRole('alert').textContent).toBe('请填写接收地址');
    expect(api.upsertAlertChannelRoute).not.toHaveBeenCalled();
    await user.type(target, 'finance@lumora.example');
    await user.click(within(drawer).getByRole('button', { name: '保存通知方式' }));
    await waitFor(() => expect(api.upsertAlertChannelRoute).toHaveBeenCalledWith({ channel: 'email', target: 'finance@lumora.example', enabled: true }));
  });
});
