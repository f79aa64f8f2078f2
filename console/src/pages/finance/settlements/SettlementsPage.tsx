import { SettlementStatementCard, type StatementData } from 'lumora-finance-ui';
import { useCallback, useState } from 'react';
import { DataPanel, PageFocusStrip, PageShell } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { statementFromDownline, statementVisibility, toDownline, type Downline } from '../shared/downline';
import { statementFocus } from './focus';

interface Loaded {
  downline: Downline;
  statement: StatementData;
}

/** Settlements ("/settlements"): this period's statement; a merchant sees its own lines. */
export default function SettlementsPage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  // the focus strip sits above the panel's content, so it reads the statement from here
  const [statement, setStatement] = useState<StatementData | undefined>(undefined);
  const load = useCallback(async (): Promise<Loaded> => {
    setStatement(undefined);
    const downline = toDownline(await api.listDownline());
    const built = statementFromDownline(downline);
    setStatement(built);
    return { downline, statement: built };
  }, [api]);
  return (
    <PageShell title="结算单" eyebrow={view}>
      <DataPanel
        title="Settlement statement"
        summary="核对本期结算金额、收款明细和关账状态。"
        prelude={<PageFocusStrip focus={statementFocus(statement)} />}
        load={load}
        render={(loaded) => (
          <SettlementStatementCard data={loaded.statement} visibleLineKeys={statementVisibility(view, loaded.downline.enterpriseId)} />
        )}
      />
    </PageShell>
  );
}
