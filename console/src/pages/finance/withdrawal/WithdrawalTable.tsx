import { Button, Card, CardBody, CardHeader, Chip, Dropdown, DropdownItem, DropdownMenu, DropdownTrigger } from '@heroui/react';
import { MoreHorizontal } from 'lucide-react';
import { CodeText, EmptyCard, MoneyText, NamedRecord, TimeText } from '../../../frame/kit';
import { payChannelLabel } from './model';
import type { View } from '../../../frame/views';
import type { WithdrawalActions } from './actions';
import { rowActions, TABLE_ROWS, withdrawalStatusChip, type MenuAction, type WithdrawalRow } from './model';

const MENU_LABELS: Record<MenuAction, string> = { approve: '通过', reject: '拒绝', cancel: '取消' };

interface RowActionsProps {
  view: View;
  row: WithdrawalRow;
  actions: WithdrawalActions;
  /** Some row action is running: every button waits. */
  busy: boolean;
}

export function WithdrawalRowActions({ view, row, actions, busy }: RowActionsProps) {
  const offer = rowActions(view, row);
  switch (offer.kind) {
    case 'readonly':
      return <span className="text-tiny text-default-500">只读</span>;
    case 'complete':
      return (
        <Chip size="sm" color="success" variant="flat" data-withdrawal-action="readonly-complete">
          已完成
        </Chip>
      );
    case 'closed':
    case 'review':
      return (
        <span className="text-tiny text-default-500" data-withdrawal-action="readonly-closed">
          {offer.kind === 'closed' ? '已结束' : '复核'}
        </span>
      );
    default: {
      const onMenu = (key: MenuAction) => {
        if (key === 'approve') actions.approve(row);
        else if (key === 'reject') actions.askReject(row);
        else actions.cancel(row);
      };
      return (
        <div className="flex items-center gap-1.5" data-withdrawal-action-menu={offer.kind === 'requested' ? 'requested-exceptions' : 'approved-exceptions'}>
          {offer.primary === 'createApproval' ? (
            <Button size="sm" color="primary" isDisabled={busy} data-withdrawal-action="primary-create-approval" onPress={() => actions.createApproval(row)}>
              创建审批
            </Button>
          ) : null}
          {offer.primary === 'pay' ? (
            <Button size="sm" color="primary" isDisabled={busy} data-withdrawal-action="primary-pay" onPress={() => actions.askPay(row)}>
              付款
            </Button>
          ) : null}
          <Dropdown>
            <DropdownTrigger>
              <Button size="sm" variant="light" isIconOnly aria-label="更多提现操作" isDisabled={busy}>
                <MoreHorizontal size={16} aria-hidden />
              </Button>
            </DropdownTrigger>
            <DropdownMenu aria-label="更多提现操作" onAction={(key) => onMenu(String(key) as MenuAction)}>
              {offer.menu.map((key) => (
                <DropdownItem key={key} className={key === 'reject' ? 'text-danger' : undefined} color={key === 'reject' ? 'danger' : 'default'}>
                  {MENU_LABELS[key]}
                </DropdownItem>
              ))}
            </DropdownMenu>
          </Dropdown>
        </div>
      );
    }
  }
}

export interface WithdrawalTableProps {
  view: View;
  withdrawals: readonly WithdrawalRow[];
  actions: WithdrawalActions;
  busy: boolean;
}

/** The recent withdrawals, newest first as sent, with their actions. */
export function WithdrawalTable({ view, withdrawals, actions, busy }: WithdrawalTableProps) {
  if (withdrawals.length === 0) return <EmptyCard label="暂无提现申请" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="flex items-center gap-2">
        <h3 className="text-small font-semibold">提现申请</h3>
        <Chip size="sm" variant="flat" data-testid="withdrawal-count">
          {withdrawals.length}
        </Chip>
      </CardHeader>
      <CardBody>
        <div className="overflow-x-auto" data-withdrawal-visual="withdrawal-wide-table">
          <table aria-label="提现申请" className="w-full min-w-[960px] border-collapse text-small">
            <thead className="bg-default-50 text-tiny text-default-600">
              <tr>
                {['金额', '申请时间', '审批', '付款', '状态', '操作'].map((heading) => (
                  <th key={heading} scope="col" className="px-3 py-2 text-left font-semibold">
                    {heading}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {withdrawals.slice(0, TABLE_ROWS).map((row) => {
                const chip = withdrawalStatusChip(row);
                return (
                  <tr key={row.id} className="border-t border-divider align-top" data-withdrawal-id={row.id}>
                    <td className="px-3 py-2">
                      <div className="font-mono" data-testid="withdrawal-amount">
                        <MoneyText amount={row.amount} currency={row.currency} />
                      </div>
                      <div className="text-tiny" data-testid="withdrawal-payee">
                        <NamedRecord name={row.payeeName} id={row.payeeEnterpriseId} />
                      </div>
                    </td>
                    <td className="px-3 py-2">
                      <div>
                        <TimeText value={row.requestedAt} />
                      </div>
                      <CodeText value={row.id} className="text-default-500" />
                    </td>
                    <td className="px-3 py-2">
                      <div>
                        <TimeText value={row.approvedAt} />
                      </div>
                      {row.approverName || row.approverId ? (
                        <div className="text-tiny text-default-500" data-testid="withdrawal-approver">
                          审批人 <NamedRecord name={row.approverName} id={row.approverId} />
                        </div>
                      ) : null}
                    </td>
                    <td className="px-3 py-2">
                      <div>
                        <TimeText value={row.paidAt} />
                      </div>
                      {row.payChannel || row.payRef ? (
                        <div className="text-tiny text-default-500" data-testid="withdrawal-pay-ref">
                          {payChannelLabel(row.payChannel) ?? <CodeText value={row.payChannel} />} <CodeText value={row.payRef} />
                        </div>
                      ) : null}
                    </td>
                    <td className="px-3 py-2">
                      <Chip size="sm" variant="flat" color={chip.color} data-testid="withdrawal-status">
                        {chip.label}
                      </Chip>
                    </td>
                    <td className="px-3 py-2">
                      <WithdrawalRowActions view={view} row={row} actions={actions} busy={busy} />
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      </CardBody>
    </Card>
  );
}
