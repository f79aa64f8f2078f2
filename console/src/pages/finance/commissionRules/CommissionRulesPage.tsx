import { Card, CardBody, CardHeader } from '@heroui/react';
import { RevenueShareCard } from 'lumora-finance-ui';
import { useCallback } from 'react';
import { DataPanel, MetricStrip, Notice, PageFocusStrip, PageShell } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { revenueShareFromDownline, settlementFieldsForView, toDownline, type Downline } from '../shared/downline';
import { commissionMetrics, RULE_REVIEW_GATES } from './model';

/** Commission rules ("/commission-rules"): the totals the rules act on and the gates a rule change passes. */
export default function CommissionRulesPage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  const load = useCallback(async (): Promise<Downline> => toDownline(await api.listDownline()), [api]);
  return (
    <PageShell title="分成规则" eyebrow={view}>
      <DataPanel
        title="Commission and override rules"
        summary="查看分成比例、生效时间和对结算金额的影响。"
        prelude={<PageFocusStrip />}
        load={load}
        render={(downline) => (
          <div className="flex flex-col gap-4">
            <MetricStrip items={commissionMetrics(downline.rows, view)} />
            <RevenueShareCard data={revenueShareFromDownline(downline, view)} visibleFields={settlementFieldsForView(view)} />
            <Card shadow="none" className="border border-divider">
              <CardHeader>
                <h3 className="text-small font-semibold">Rule review gates</h3>
              </CardHeader>
              <CardBody className="grid gap-3 md:grid-cols-3">
                {RULE_REVIEW_GATES.map((gate) => (
                  <Notice key={gate.title} title={gate.title} description={gate.description} tone={gate.tone} />
                ))}
              </CardBody>
            </Card>
          </div>
        )}
      />
    </PageShell>
  );
}
