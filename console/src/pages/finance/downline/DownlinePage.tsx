import { RevenueShareCard } from 'lumora-finance-ui';
import { useCallback } from 'react';
import { DataPanel, EmptyCard, PageFocusStrip, PageShell } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { revenueShareFromDownline, settlementFieldsForView, toDownline, type Downline } from '../shared/downline';

/** The downline ("/downline"): the revenue share of the visible partners, split as far as the view may see. */
export default function DownlinePage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  const load = useCallback(async (): Promise<Downline> => toDownline(await api.listDownline()), [api]);
  return (
    <PageShell title="下游伙伴" eyebrow={view}>
      <DataPanel
        title="下游结算"
        summary="查看下游伙伴收益、分成金额和提现影响。"
        prelude={<PageFocusStrip />}
        load={load}
        render={(downline) =>
          downline.rows.length === 0 ? (
            <EmptyCard label="暂无下游结算数据" />
          ) : (
            <RevenueShareCard data={revenueShareFromDownline(downline, view)} visibleFields={settlementFieldsForView(view)} />
          )
        }
      />
    </PageShell>
  );
}
