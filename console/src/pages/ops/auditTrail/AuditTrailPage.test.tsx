import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MonetizationApiError } from '../../../api';
import { formatDateTime } from '../../../frame/format';
import AuditTrailPage, { type AuditTrailPageApi } from './AuditTrailPage';

function fakeApi() {
  return {
    listAuditLogs: vi.fn(async () => ({
      data: [
        {
          id: '7', source: 'enterprise', action: 'api_key.revoke', resourceType: 'mon_open_api_keys', resourceId: 'key_2',
          actorUserId: 'usr_admin', actorName: 'Platform Admin', occurredAt: '2026-12-01T08:05:00Z',
        },
      ],
      total: 1234,
    })),
    listWithdrawals: vi.fn(async () => [
      { id: 'w1', status: 'paid', amount: '10', currency: 'USD', payeeEnterpriseId: 'ent_x', payeeName: 'Bluebird Games', paidAt: '2026-12-01T09:00:00Z' },
    ]),
    listOpenApiKeys: vi.fn(async () => []),
    listWebhookSubscriptions: vi.fn(async () => []),
    listAlertRules: vi.fn(async () => []),
    exportUnifiedAuditCsv: vi.fn(async () => 'id,occurredAt\n1,x\n'),
  };
}

afterEach(() => vi.restoreAllMocks());

function renderPage(api: ReturnType<typeof fakeApi>, address = '/audit-trail') {
  return render(
    <MemoryRouter initialEntries={[address]}>
      <AuditTrailPage view="platform" api={api as unknown as AuditTrailPageApi} />
    </MemoryRouter>,
  );
}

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
    renderPage(api);
    const table = await screen.findByRole('table', { name: '操作记录明细' });
    const [, revoked, paid] = within(table).getAllByRole('row');
    expect(within(revoked).getByText('停用 API Key')).toBeTruthy();
    // the object is the key's id (a code), the actor is named with the id under the name
    expect(within(revoked).getByText('key_2')).toHaveAttribute('data-code');
    expect(within(revoked).getByText('Platform Admin')).toHaveAttribute('translate', 'no');
    expect(within(revoked).getByText('usr_admin')).toHaveAttribute('data-code');
    // the time column holds the local time, the exact time in its tooltip
    const time = revoked.querySelector('[data-audit-time] time');
    expect(time?.textContent).toBe(formatDateTime('2026-12-01T08:05:00Z'));
    expect(time).toHaveAttribute('title', '2026-12-01T08:05:00Z');
    expect(within(paid).getByText('提现申请')).toBeTruthy();
    expect(within(paid).getByText('Bluebird Games')).toBeTruthy();
    expect(within(paid).getByText('ent_x')).toHaveAttribute('data-code');
    expect(screen.getByText('1,234 条记录 · 可导出 CSV')).toBeTruthy();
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
    renderPage(api);
    await user.click(await screen.findByRole('button', { name: '导出' }));
    const dialog = await screen.findByRole('dialog', { name: '导出操作记录' });
    await user.click(within(dialog).getByRole('button', { name: '导出 CSV' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('操作记录导出失败');
  });

  it('opens at the entry the address names, and shows the whole trail again on request', async () => {
    const api = fakeApi();
    const user = userEvent.setup({ delay: null });
    const { container } = renderPage(api, '/audit-trail?id=7');
    await waitFor(() => expect(container.querySelector('[data-audit-focused="7"]')).not.toBeNull());
    expect(api.listAuditLogs).toHaveBeenCalledWith({ id: '7', limit: 1 });
    const focused = container.querySelector('[data-audit-focused="7"]') as HTMLElement;
    expect(within(focused).getByText('停用 API Key')).toBeTruthy();
    await user.click(within(focused).getByRole('button', { name: '查看全部记录' }));
    await waitFor(() => expect(container.querySelector('[data-audit-focused]')).toBeNull());
  });

  it('says so when the named entry is not found', async () => {
    const api = fakeApi();
    api.listAuditLogs.mockResolvedValue({ data: [], total: 0 });
    renderPage(api, '/audit-trail?id=999');
    expect(await screen.findByText('未找到这条操作记录')).toBeTruthy();
  });
});
