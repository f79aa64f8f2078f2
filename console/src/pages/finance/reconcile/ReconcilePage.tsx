import { Card, CardBody, CardHeader, Chip } from '@heroui/react';
import { useCallback } from 'react';
import { formatReportCell, formatValue, type ReportResult } from '../../../frame/format';
import { DataPanel, PageFocusStrip, PageShell, ReportTable } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { readReport } from '../shared/downline';
import { reconcileQuery, settlementGap } from './model';

/**
 * For each network how far the settled net lies from the estimate: the gap
 * operators ask about first, toned when it is more than 5 %.
 */
function SettlementGapTable({ result }: { result: ReportResult }) {
  if (result.rows.length === 0) return null;
  return (
    <Card shadow="none" className="border border-divider" data-reconcile-visual="settlement-gap">
      <CardHeader className="flex flex-col items-start gap-0.5">
        <h3 className="text-small font-semibold">预估与实收差异</h3>
        <p className="text-tiny text-default-500">实际结算相对预估收益的差异，超过 5% 时标出。</p>
      </CardHeader>
      <CardBody>
        <div className="overflow-x-auto">
          <table aria-label="预估与实收差异" className="w-full border-collapse text-small">
            <thead className="bg-default-50 text-tiny text-default-600">
              <tr>
                <th scope="col" className="px-3 py-2 text-left font-semibold">
                  广告源
                </th>
                <th scope="col" className="px-3 py-2 text-right font-semibold">
                  实际净收入
                </th>
                <th scope="col" className="px-3 py-2 text-right font-semibold">
                  实际比例
                </th>
                <th scope="col" className="px-3 py-2 text-right font-semibold">
                  差异
                </th>
              </tr>
            </thead>
            <tbody>
              {result.rows.map((row, index) => {
                const gap = settlementGap(row);
                return (
                  <tr key={`${index}-${String(row.network)}`} className="border-t border-divider" data-gap-tone={gap.tone}>
                    <td className="px-3 py-1.5" translate="no">
                      {formatValue(row.network)}
                    </td>
                    <td className="px-3 py-1.5 text-right font-mono tabular-nums" translate="no">
                      {formatReportCell(row.fee_received_real, 'fee_received_real')}
                    </td>
                    <td className="px-3 py-1.5 text-right font-mono tabular-nums" translate="no">
                      {formatReportCell(row.rate_real, 'rate_real')}
                    </td>
                    <td className="px-3 py-1.5 text-right" data-testid="settlement-gap">
                      {gap.tone === 'warning' ? (
                        <Chip size="sm" color="warning" variant="flat" translate="no">
                          {gap.text}
                        </Chip>
                      ) : (
                        <span className="font-mono tabular-nums" translate="no">
                          {gap.text}
                        </span>
                      )}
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

/** Reconciliation ("/reconcile"): settled revenue by network against the previous period and the estimate. */
export default function ReconcilePage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  const load = useCallback(async (): Promise<ReportResult> => readReport(await api.queryReport(reconcileQuery(view))), [api, view]);
  return (
    <PageShell title="收益对账" eyebrow={view}>
      <DataPanel
        title="收益对账"
        summary="对比预估收益和实际结算，处理差异。"
        prelude={<PageFocusStrip />}
        load={load}
        render={(result) => (
          <div className="flex flex-col gap-4">
            <ReportTable result={result} />
            <SettlementGapTable result={result} />
          </div>
        )}
      />
    </PageShell>
  );
}
