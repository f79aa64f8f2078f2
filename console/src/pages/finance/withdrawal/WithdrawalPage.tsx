import { Button, Modal, ModalBody, ModalContent, ModalHeader } from '@heroui/react';
import { WithdrawalRequestForm } from 'lumora-finance-ui';
import { useCallback, useState } from 'react';
import { AutoTranslate } from '../../../frame/autotranslate';
import { ActionBar, CodeText, ConfirmDialog, ControlStrip, DataPanel, MetricStrip, MoneyText, PageShell, StatusLines, useOperationRunner } from '../../../frame/kit';
import { usePaletteActions } from '../../../frame/palette';
import type { PageProps } from '../../shared/pageProps';
import { createWithdrawalActions, INITIAL_PAGE_STATE, type WithdrawalActions, type WithdrawalPageState } from './actions';
import { BALANCE_LIMIT, balanceSummary, WITHDRAWAL_LIMIT, withdrawalMetrics, withdrawalRows, type WithdrawalData } from './model';
import { PayoutSettingsDialog } from './PayoutSettingsDialog';
import { WithdrawalTable } from './WithdrawalTable';

function handlingItems(platform: boolean) {
  return [
    { title: '申请信息', status: '可申请', tone: 'good' as const, description: '申请前先确认可提现余额、收款对象和提现金额。' },
    {
      title: '审批处理',
      status: platform ? '平台处理' : '只读',
      tone: platform ? ('good' as const) : ('neutral' as const),
      description: '审批、拒绝和取消操作都保留在提现记录旁边。',
    },
    { title: '付款操作', status: '需确认', tone: 'warning' as const, description: '付款账户和付款动作与申请信息分开，避免误操作。' },
  ];
}

interface WorkspaceProps {
  view: PageProps['view'];
  data: WithdrawalData;
  state: WithdrawalPageState;
  actions: WithdrawalActions;
  /** A row action is running. */
  busy: boolean;
}

function WithdrawalWorkspace({ view, data, state, actions, busy }: WorkspaceProps) {
  const platform = view === 'platform';
  const confirming = state.confirm;
  usePaletteActions([{ id: 'request-withdrawal', label: '申请提现', key: 'withdraw', run: actions.openRequest }]);
  return (
    <div className="flex flex-col gap-4">
      <MetricStrip items={withdrawalMetrics(data.balance, data.withdrawals)} />
      <ActionBar label="提现操作" align="start">
        <span className="text-small font-semibold">提现操作</span>
        <Button color="primary" size="sm" onPress={actions.openRequest}>
          申请提现
        </Button>
        {platform ? (
          <Button variant="flat" size="sm" onPress={actions.openSettings}>
            平台付款设置
          </Button>
        ) : null}
      </ActionBar>
      <Modal isOpen={state.requestOpen} onClose={actions.closeRequest} size="lg" placement="center">
        <ModalContent>
          <ModalHeader>申请提现</ModalHeader>
          <ModalBody className="pb-6">
            {/* the dialog is portalled out of the page's translated subtree */}
            <AutoTranslate>
              <WithdrawalRequestForm
                balance={{ currency: data.balance.currency, available: data.balance.availableText }}
                onRequest={actions.request}
              />
            </AutoTranslate>
          </ModalBody>
        </ModalContent>
      </Modal>
      {platform ? (
        <PayoutSettingsDialog
          isOpen={state.settingsOpen}
          settings={state.settings}
          notice={state.settingsNotice}
          onChange={actions.setSetting}
          onClose={actions.closeSettings}
        />
      ) : null}
      <ConfirmDialog
        isOpen={confirming !== null}
        title={confirming?.kind === 'pay' ? '确认付款这笔提现？' : '拒绝这笔提现？'}
        confirmLabel={confirming?.kind === 'pay' ? '确认付款' : '拒绝提现'}
        tone={confirming?.kind === 'pay' ? 'primary' : 'danger'}
        isBusy={busy}
        onConfirm={actions.confirm}
        onCancel={actions.dismissConfirm}
        description={
          confirming ? (
            <p data-testid="withdrawal-confirm-text">
              {confirming.kind === 'pay' ? '将向收款方登记的付款账户 ' : '将拒绝提现 '}
              <CodeText value={confirming.kind === 'pay' ? state.settings.connectedAccountId.trim() : confirming.row.id} />
              {confirming.kind === 'pay' ? ' 付出 ' : '，金额 '}
              <MoneyText amount={confirming.row.amount} currency={confirming.row.currency} className="font-mono" />
              {confirming.kind === 'pay' ? '，付款后不可撤回。' : ' 将退回可提现余额。'}
            </p>
          ) : null
        }
      />
      <StatusLines status={state.status} error={state.error} />
      <WithdrawalTable view={view} withdrawals={data.withdrawals} actions={actions} busy={busy} />
    </div>
  );
}

/** Withdrawals ("/withdrawal"): balances, the payee's requests and, for the platform, approval and payout. */
export default function WithdrawalPage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  const [state, setState] = useState<WithdrawalPageState>(INITIAL_PAGE_STATE);
  const { runner, running } = useOperationRunner();

  // balances first, then the withdrawals: the two answers describe one moment in order
  const load = useCallback(async (): Promise<WithdrawalData> => {
    const balances = await api.listBalances({ limit: BALANCE_LIMIT });
    const withdrawals = await api.listWithdrawals({ limit: WITHDRAWAL_LIMIT });
    return { balance: balanceSummary(balances), withdrawals: withdrawalRows(withdrawals) };
  }, [api]);

  return (
    <PageShell title="提现" eyebrow={view}>
      <DataPanel
        title="提现"
        summary="查看可提现余额、提现申请和付款进度。"
        prelude={<ControlStrip title="提现处理" items={handlingItems(view === 'platform')} />}
        load={load}
        render={(data, reload) => (
          <WithdrawalWorkspace
            view={view}
            data={data}
            state={state}
            busy={running.size > 0}
            actions={createWithdrawalActions({ api, view, state, setState, reload, runner })}
          />
        )}
      />
    </PageShell>
  );
}
