import { Button, Card, CardBody, Input, Modal, ModalBody, ModalContent, ModalHeader } from '@heroui/react';
import { useCallback, useReducer, useState } from 'react';
import { firstMessage, formatMoney, formatValue } from '../../../frame/format';
import { ActionBar, DataPanel, EmptyCard, PageFocusStrip, PageShell, StatusLines, TimeText, UserText, codeProps, useOperations } from '../../../frame/kit';
import { AutoTranslate } from '../../../frame/autotranslate';
import type { PageProps } from '../../shared/pageProps';
import { prepayFocus } from './focus';
import { BALANCE_LIMIT, INITIAL_AMOUNT, RECHARGE_CURRENCY, rechargeLine, validateRecharge } from './model';
import type { AdvertiserBalance } from '../../../api';

export type PrepayApi = Pick<PageProps['api'], 'listAdvertiserBalances' | 'rechargeAdvertiser'>;

/** Prepaid balances ("/prepay"): available and spent per currency, and recharges. */
export default function PrepayPage({ view, api }: { view: string; api: PrepayApi }) {
  const [amount, setAmount] = useState(INITIAL_AMOUNT);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [lastRecharge, setLastRecharge] = useState<string | null>(null);
  const { run, status, error, setError } = useOperations();
  const [generation, reload] = useReducer((n: number) => n + 1, 0);

  const load = useCallback(() => api.listAdvertiserBalances({ limit: BALANCE_LIMIT }), [api]);

  const recharge = () => {
    const checked = validateRecharge(amount);
    if (!checked.ok) return setError(firstMessage(checked.messages, '充值失败'));
    void run(
      {
        progress: '正在保存',
        request: async () => {
          setLastRecharge(rechargeLine(await api.rechargeAdvertiser(checked.body)));
          setDialogOpen(false);
        },
        fallback: '充值失败',
      },
      reload,
    );
  };

  return (
    <PageShell title="预充值" eyebrow={view}>
      <DataPanel
        key={generation}
        title="预充值余额"
        summary="查看广告主余额，记录充值并避免余额不足。"
        prelude={<PageFocusStrip focus={prepayFocus} />}
        load={load}
        render={(balances) => (
          <Card shadow="none" className="border border-divider">
            <CardBody className="flex flex-col gap-3">
              <ActionBar label="充值操作" align="start">
                <span className="mr-auto text-small font-medium text-default-600">充值操作</span>
                <Button size="sm" color="primary" onPress={() => setDialogOpen(true)}>
                  充值
                </Button>
              </ActionBar>
              <BalanceList rows={balances} />
              {lastRecharge ? <p className="text-small">{lastRecharge}</p> : null}
              <StatusLines status={status} error={error} />
            </CardBody>
          </Card>
        )}
      />
      <Modal isOpen={dialogOpen} onOpenChange={setDialogOpen} placement="center" size="md">
        <ModalContent>
          <ModalHeader>充值</ModalHeader>
          <ModalBody className="flex flex-col gap-3 pb-6">
            {/* the dialog is portalled out of the page's translated subtree */}
            <AutoTranslate>
              <Input size="sm" label="金额" inputMode="decimal" value={amount} onValueChange={setAmount} />
              <Input size="sm" label="币种" value={RECHARGE_CURRENCY} isReadOnly />
              <Button size="sm" color="primary" onPress={recharge}>
                充值
              </Button>
              {/* The dialog covers the page's lines, so they show here too. */}
              <StatusLines status={status} error={error} />
            </AutoTranslate>
          </ModalBody>
        </ModalContent>
      </Modal>
    </PageShell>
  );
}

function BalanceList({ rows }: { rows: AdvertiserBalance[] }) {
  if (rows.length === 0) return <EmptyCard label="暂无预充值余额" />;
  return (
    <ul aria-label="预充值余额" className="flex flex-col divide-y divide-divider rounded-medium border border-divider">
      {rows.map((row, index) => (
        <li key={index} data-balance-currency={formatValue(row.currency)} className="flex flex-wrap items-center gap-x-6 gap-y-1 px-3 py-2 text-small">
          <span className="flex flex-col">
            <span className="font-medium">
              {row.advertiserName ? (
                <>
                  <UserText value={row.advertiserName} />{' '}
                </>
              ) : null}
              <span {...codeProps}>{formatValue(row.currency)}</span>
            </span>
            <span className="text-tiny text-default-500">
              更新时间 <TimeText value={row.updatedAt} />
            </span>
          </span>
          <span>
            可用余额{' '}
            <span data-balance="available" className="tabular-nums" title={formatValue(row.availableAmount)}>
              {formatMoney(row.availableAmount, row.currency ?? 'USD')}
            </span>
          </span>
          <span>
            已消耗{' '}
            <span data-balance="spent" className="tabular-nums" title={formatValue(row.spentTotal)}>
              {formatMoney(row.spentTotal, row.currency ?? 'USD')}
            </span>
          </span>
        </li>
      ))}
    </ul>
  );
}
