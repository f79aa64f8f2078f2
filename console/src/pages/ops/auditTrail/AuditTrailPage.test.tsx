import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MonetizationApiError } from '../../../api';
import AuditTrailPage, { type AuditTrailPageApi } from './AuditTrailPage';

function fakeApi() {
  return {
    listAuditLogs: vi.fn(async () => ({ data: [{ id: '7', source: 'enterprise', action: 'api_key.revoke', resourceType: 'mon_open_api_keys', resourceId: 'key_2' }] })),
    listWithdrawals: vi.fn(async () => [{ id: 'w1', status: 'paid', amount: '10', currency: 'USD', payeeEnterpriseId: 'ent_x', paidAt: '2026-12-01' }]),
    listOpenApiKeys: vi.fn(async () => []),
    listWebhookSubscriptions: vi.fn(async () => []),
    listAlertRules: vi.fn(async () => []),
    exportUnifiedAuditCsv: vi.fn(async () => 'id,occurredAt\n1,x\n'),
  };
}

afterEach(() => vi.restoreAllMocks());

describe('audit trail page', { timeout: 30_000 }, () => {
  it('shows the merged evidence and exports the CSV under the UTC-dated name', async () => {
    const api = fakeApi();
    const created: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      created.push(blob as Blob);
      return 'blob:x';
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    const user = userEvent.setup({ delay: null });
    render(<AuditTrailPage view="platform" api={api as unknown as AuditTrailPageApi} />);
    const table = await screen.findByRole('table', { name: '操作记录明细' });
    expect(within(table).getByText('api key revoke')).toBeTruthy();
    expect(within(table).getByText('提现申请')).toBeTruthy();
    expect(screen.getByText(/^\s*条记录 · 可导出 CSV$/)).toBeTruthy();
    expect(api.listAuditLogs).toHaveBeenCalledWith({ limit: 50 });

    await user.click(screen.getByRole('button', { name: '导出' }));
    await user.click(within(await screen.findByRole('dialog', { name: '导出操作记录' })).getByRole('button', { name: '导出 CSV' }));
    await waitFor(() => expect(clicked).toEqual([`lumora-monetization-audit-${new Date().toISOString().slice(0, 10)}.csv`]));
    expect(api.exportUnifiedAuditCsv).toHaveBeenCalledWith({ limit: 10000 });
    const text = await new Promise<unknown>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.readAsText(created[0]);
    });
    expect([text, created[0].type]).toEqual(['id,occurredAt\n1,x\n', 'text/csv']);
    expect(await screen.findByText('导出已准备好')).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('keeps the export dialog open with the message when the export fails', async () => {
    const api = fakeApi();
    api.exportUnifiedAuditCsv.mockRejectedValueOnce(new MonetizationApiError('', 500, null));
    const user = userEvent.setup({ delay: null });
    render(<AuditTrailPage view="platform" api={api as unknown as AuditTrailPageApi} />);
    await user.click(await screen.findByRole('button', { name: '导出' }));
    const dialog = await screen.findByRole('dialog', { name: '导出操作记录' });
    await user.click(within(dialog).getByRole('button', { name: '导出 CSV' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('操作记录导出失败');
  });
});
