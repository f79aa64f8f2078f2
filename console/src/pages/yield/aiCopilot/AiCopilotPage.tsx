import { Chip } from '@heroui/react';
import { useCallback } from 'react';
import type { MonetizationApi } from '../../../api';
import { DataPanel, MetricStrip, Notice, PageFocusStrip, PageShell, codeProps } from '../../../frame/kit';
import { proposalReportQuery, reportRows } from '../yieldProposals/model';
import { aiCopilotFocus } from './focus';
import { COPILOT_CAPABILITIES, confirmationColor, copilotMetrics, type CopilotCounts } from './model';

export type AiCopilotPageApi = Pick<MonetizationApi, 'queryReport' | 'listWithdrawals' | 'listAlertRules'>;

/** AI copilot ("/ai-copilot"): a read-only board of the AI capabilities and the data they may use now. */
export default function AiCopilotPage({ view, api }: { view: string; api: AiCopilotPageApi }) {
  const load = useCallback(async (): Promise<CopilotCounts> => {
    const [report, withdrawals, rules] = await Promise.all([api.queryReport(proposalReportQuery()), api.listWithdrawals({ limit: 10 }), api.listAlertRules()]);
    return { reportRows: reportRows(report).length, withdrawals: withdrawals.length, alertRules: rules.length };
  }, [api]);

  return (
    <PageShell title="AI 助手" eyebrow={view}>
      <DataPanel
        title="AI 助手能力"
        summary="查看 AI 建议，并在人工确认后执行。"
        prelude={<PageFocusStrip focus={aiCopilotFocus} />}
        load={load}
        render={(counts) => (
          <div className="flex flex-col gap-4">
            <MetricStrip items={copilotMetrics(counts)} />
            <div className="overflow-x-auto rounded-medium border border-divider">
              <table aria-label="AI 助手能力" className="w-full text-left text-small">
                <thead className="text-tiny text-default-500">
                  <tr>
                    <th className="px-3 py-2 font-medium">能力</th>
                    <th className="px-3 py-2 font-medium">用途</th>
                    <th className="px-3 py-2 font-medium">数据范围</th>
                    <th className="px-3 py-2 font-medium">确认方式</th>
                  </tr>
                </thead>
                <tbody className="divide-y divide-divider">
                  {COPILOT_CAPABILITIES.map((capability) => (
                    <tr key={capability.key} data-capability={capability.key}>
                      <td className="px-3 py-2 font-medium" {...codeProps}>
                        {capability.key}
                      </td>
                      <td className="px-3 py-2">{capability.purpose}</td>
                      <td className="px-3 py-2">{capability.scope}</td>
                      <td className="px-3 py-2">
                        <Chip size="sm" variant="flat" color={confirmationColor(capability.confirmation)}>
                          {capability.confirmation}
                        </Chip>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
              <Notice title="数据范围" description="AI 只能使用当前视角可查看的数据。" tone="good" />
              <Notice title="调用记录" description="每次调用都记录企业、能力、模型和审批结果。" tone="neutral" />
              <Notice title="人工确认" description="收益排序、付款、授权和分成调整在审批前只保留草稿。" tone="warning" />
            </div>
          </div>
        )}
      />
    </PageShell>
  );
}
