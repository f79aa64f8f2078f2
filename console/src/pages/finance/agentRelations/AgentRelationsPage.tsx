import { Card, CardBody, CardHeader } from '@heroui/react';
import { useCallback } from 'react';
import { DataPanel, EmptyCard, MetricStrip, PageFocusStrip, PageShell, ReportTable } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { toDownline, type Downline } from '../shared/downline';
import { RELATION_APPROVAL_STEPS, relationMetrics } from './model';

/** Agent relations ("/agent-relations"): who the caller may see, the approval rules for changes, the raw lines. */
export default function AgentRelationsPage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  const load = useCallback(async (): Promise<Downline> => toDownline(await api.listDownline()), [api]);
  return (
    <PageShell title="代理关系" eyebrow={view}>
      <DataPanel
        title="代理关系"
        summary="管理代理上下级关系，并确认变更是否需要审批。"
        prelude={<PageFocusStrip />}
        load={load}
        render={(downline) => (
          <div className="flex flex-col gap-4">
            <MetricStrip items={relationMetrics(downline.rows, view)} />
            <Card shadow="none" className="border border-divider">
              <CardHeader>
                <h3 className="text-small font-semibold">关系变更审批</h3>
              </CardHeader>
              <CardBody className="grid gap-3 md:grid-cols-3">
                {RELATION_APPROVAL_STEPS.map((step) => (
                  <div key={step.title} className="rounded-medium border border-divider px-3 py-2">
                    <p className="text-small font-semibold">{step.title}</p>
                    <p className="text-tiny text-default-500">{step.text}</p>
                  </div>
                ))}
              </CardBody>
            </Card>
            {downline.rows.length === 0 ? <EmptyCard label="暂无关系记录" /> : <ReportTable result={downline.report} />}
          </div>
        )}
      />
    </PageShell>
  );
}
