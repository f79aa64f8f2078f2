import { SettlementStatementCard } from 'lumora-finance-ui';
import { useCallback } from 'react';
import { DataPanel, PageFocusStrip, PageShell } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { statementFromDownline, statementVisibility, toDownline, type Downline } from '../shared/downline';

/** Settlements ("/settlements"): this period's statement; a merchant sees its own lines. */
export default function SettlementsPage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  const load = useCallback(async (): Promise<Downline> => toDownline(await api.listDownline()), [api]);
  return (
    <PageShell title="结算单" eyebrow={view}>
      <DataPanel
        title="Settlement statement"
        summary="核对本期结算金额、收款明细和关账状态。"
        prelude={<PageFocusStrip />}
        load={load}
        render={(downline) => (
          <SettlementStatementCard data={statementFromDownline(downline)} visibleLineKeys={statementVisibility(view, downline.enterpriseId)} />
        )}
      />
    </PageShell>
  );
}
