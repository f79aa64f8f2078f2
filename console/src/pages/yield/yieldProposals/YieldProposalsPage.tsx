import { Button, Card, CardBody, Chip, Input } from '@heroui/react';
import { RefreshCw } from 'lucide-react';
import { useCallback, useReducer, useState } from 'react';
import type { MonetizationApi, PlacementDecisionBody, PlacementOptimizationBody, PlacementProposal } from '../../../api';
import { AutoTranslate } from '../../../frame/autotranslate';
import { formatValue, statusColor, statusLabel, type ReportResult } from '../../../frame/format';
import { ActionBar, CodeText, ConfirmDialog, DataPanel, EmptyCard, NamedRecord, PageFocusStrip, PageShell, ReportTable, StatusLines, TimeText, UserText, codeProps, useOperations, userTextProps } from '../../../frame/kit';
import { yieldProposalsFocus } from './focus';
import {
  approverProblem,
  dryRunAdUnit,
  dryRunBody,
  dryRunSummary,
  expectedChange,
  isDecidable,
  keepBody,
  liftText,
  proposalReportQuery,
  proposalReportResult,
  reportRows,
  runProposals,
} from './model';

export type PlacementDecision = PlacementDecisionBody['status'];

export type YieldProposalsPageApi = Pick<MonetizationApi, 'queryReport' | 'listPlacementProposals' | 'runPlacementOptimization' | 'decidePlacementProposal'>;

interface Loaded {
  report: ReportResult;
  proposals: PlacementProposal[];
}

const DECISION_TEXT: Record<PlacementDecision, { verb: string; progress: string; success: string }> = {
  approved: { verb: '通过', progress: '正在通过建议', success: '建议已通过' },
  rejected: { verb: '拒绝', progress: '正在拒绝建议', success: '建议已拒绝' },
};

/**
 * Yield proposals ("/yield-proposals"): the placement proposals with their
 * expected change, the dry run of the optimisation skill, and the report the
 * proposals are judged against. A pending proposal is approved or rejected
 * from its row.
 */
export default function YieldProposalsPage({ view, api }: { view: string; api: YieldProposalsPageApi }) {
  const { run, status, error, setError, running } = useOperations();
  const [generation, reload] = useReducer((n: number) => n + 1, 0);
  const [rows, setRows] = useState<Record<string, unknown>[]>([]);
  // the last dry run: what was asked (to run it again for real) and what it answered
  const [dryRun, setDryRun] = useState<{ body: PlacementOptimizationBody; result: unknown } | null>(null);
  const [approver, setApprover] = useState('');
  const [deciding, setDeciding] = useState<{ proposal: PlacementProposal; decision: PlacementDecision } | null>(null);

  const load = useCallback(async (): Promise<Loaded> => {
    const query = proposalReportQuery();
    const [answer, proposals] = await Promise.all([api.queryReport(query), api.listPlacementProposals({ limit: 50 })]);
    const report = proposalReportResult(answer, query);
    setRows(reportRows(report));
    return { report, proposals };
  }, [api]);

  const startDryRun = () => {
    const unit = dryRunAdUnit(rows);
    if (!unit) return setError('暂无可用于优化的广告位数据');
    void run(
      {
        progress: '正在预演',
        success: '预演已完成',
        fallback: '优化预演失败',
        request: async () => {
          const body = dryRunBody(unit);
          setDryRun({ body, result: await api.runPlacementOptimization(body) });
        },
      },
      reload,
    );
  };

  /** Keeps the dry run's proposals: the same run without dry run, for the named approver to decide. */
  const keepProposals = () => {
    if (!dryRun) return;
    const problem = approverProblem(approver);
    if (problem) return setError(problem);
    const body = keepBody(dryRun.body, approver);
    void run(
      {
        progress: '正在保存建议',
        success: '建议已保存，等待审批',
        fallback: '保存建议失败',
        key: 'keep',
        request: async () => {
          await api.runPlacementOptimization(body);
          setDryRun(null);
        },
      },
      reload,
    );
  };

  const decide = (proposal: PlacementProposal, decision: PlacementDecision) => {
    const text = DECISION_TEXT[decision];
    void run(
      {
        progress: text.progress,
        success: text.success,
        fallback: '审批建议失败',
        key: 'decide',
        request: async () => {
          await api.decidePlacementProposal(proposal.id ?? '', { status: decision });
          setDeciding(null);
        },
      },
      reload,
    );
  };

  return (
    <PageShell title="收益优化建议" eyebrow={view}>
      <DataPanel
        key={generation}
        title="收益优化建议"
        summary="复核收益优化建议、预估影响和审批状态。"
        prelude={<PageFocusStrip focus={yieldProposalsFocus} />}
        load={load}
        render={(data) => (
          <div className="flex flex-col gap-4">
            <ActionBar label="收益优化预演" align="start">
              <span className="mr-auto text-small font-medium text-default-600">收益优化预演</span>
              <Button size="sm" color="primary" variant="flat" startContent={<RefreshCw size={14} aria-hidden />} isLoading={running.has('正在预演')} onPress={startDryRun}>
                预演优化
              </Button>
            </ActionBar>
            <StatusLines status={status} error={error} />
            {dryRun ? (
              <DryRunCard
                result={dryRun.result}
                rows={reportRows(data.report)}
                approver={approver}
                onApproverChange={setApprover}
                keeping={running.has('keep')}
                onKeep={keepProposals}
              />
            ) : null}
            <ProposalTable proposals={data.proposals} rows={reportRows(data.report)} onDecide={(proposal, decision) => setDeciding({ proposal, decision })} />
            {reportRows(data.report).length === 0 ? <EmptyCard label="暂无可生成建议的数据" /> : <ReportTable result={data.report} />}
          </div>
        )}
      />
      <ConfirmDialog
        isOpen={deciding !== null}
        title={deciding ? `${DECISION_TEXT[deciding.decision].verb}这条收益优化建议？` : ''}
        description={
          deciding ? (
            <AutoTranslate>
              <UserText value={deciding.proposal.title || deciding.proposal.id} className="font-medium" />：广告位{' '}
              {deciding.proposal.adUnitName ? <UserText value={deciding.proposal.adUnitName} /> : <CodeText value={deciding.proposal.adUnitId} />} 从{' '}
              <span {...codeProps}>{formatValue(deciding.proposal.fromNetwork)}</span> 调整到 <span {...codeProps}>{formatValue(deciding.proposal.toNetwork)}</span>，预计变化{' '}
              <span className="tabular-nums">{liftText(deciding.proposal.expectedLiftPct)}</span>。
            </AutoTranslate>
          ) : null
        }
        confirmLabel={deciding ? `${DECISION_TEXT[deciding.decision].verb}建议` : '确认'}
        tone={deciding?.decision === 'approved' ? 'primary' : 'danger'}
        isBusy={running.has('decide')}
        onConfirm={() => deciding && decide(deciding.proposal, deciding.decision)}
        onCancel={() => setDeciding(null)}
      />
    </PageShell>
  );
}

/** The dry run's answer, its proposals with their expected change, and keeping them for approval. */
function DryRunCard({
  result,
  rows,
  approver,
  onApproverChange,
  keeping,
  onKeep,
}: {
  result: unknown;
  rows: readonly Record<string, unknown>[];
  approver: string;
  onApproverChange: (value: string) => void;
  keeping: boolean;
  onKeep: () => void;
}) {
  const proposals = runProposals(result);
  return (
    <Card shadow="none" className="border border-divider" data-yield-visual="dry-run-card">
      <CardBody className="flex flex-col gap-3 text-small">
        <span data-dry-run-summary="">{dryRunSummary(result)}</span>
        {proposals.length === 0 ? (
          <span className="text-default-500">本次预演没有可调整的广告位。</span>
        ) : (
          <>
            <div className="overflow-x-auto">
              <table aria-label="预演建议" className="w-full min-w-[640px] table-fixed text-left text-small">
                <thead className="text-tiny text-default-500">
                  <tr>
                    <th className="px-3 py-2 font-medium">广告位</th>
                    <th className="px-3 py-2 font-medium">调整</th>
                    <th className="px-3 py-2 text-right font-medium">预计收益</th>
                    <th className="px-3 py-2 text-right font-medium">预计提升</th>
                  </tr>
                </thead>
                <tbody className="divide-y divide-divider">
                  {proposals.map((proposal, index) => {
                    const change = expectedChange(proposal, rows);
                    return (
                      <tr key={proposal.id ?? index} data-dry-run-proposal={proposal.adUnitId ?? ''}>
                        <td className="px-3 py-2">
                          <NamedRecord name={proposal.adUnitName} id={proposal.adUnitId} />
                        </td>
                        <td className="px-3 py-2" {...codeProps}>
                          {formatValue(proposal.fromNetwork)} → {formatValue(proposal.toNetwork)}
                        </td>
                        <td className="px-3 py-2 text-right tabular-nums">{change ? `${change.current} → ${change.expected}` : '--'}</td>
                        <td className="px-3 py-2 text-right tabular-nums">{liftText(proposal.expectedLiftPct)}</td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
            <div className="flex flex-wrap items-end gap-2">
              <Input
                size="sm"
                className="max-w-xs"
                label="审批人"
                description="另一位有审批权限的同事的员工 ID（即用户 ID）；只有他能通过或拒绝"
                value={approver}
                onValueChange={onApproverChange}
              />
              <Button size="sm" color="primary" isLoading={keeping} onPress={onKeep}>
                保存建议
              </Button>
            </div>
          </>
        )}
      </CardBody>
    </Card>
  );
}

const COLUMNS: [string, number][] = [
  ['建议', 220],
  ['状态', 126],
  ['广告位', 156],
  ['调整', 180],
  ['预计提升', 132],
  ['复核', 220],
  ['审批', 150],
];

function ProposalTable({
  proposals,
  rows,
  onDecide,
}: {
  proposals: readonly PlacementProposal[];
  rows: readonly Record<string, unknown>[];
  onDecide: (proposal: PlacementProposal, decision: PlacementDecision) => void;
}) {
  if (proposals.length === 0) return <EmptyCard label="暂无收益优化建议" />;
  return (
    <div className="overflow-x-auto rounded-medium border border-divider" data-yield-visual="proposal-lifecycle">
      <table aria-label="收益优化建议" className="w-full min-w-[980px] table-fixed text-left text-small">
        <colgroup>
          {COLUMNS.map(([name, width]) => (
            <col key={name} style={{ width }} />
          ))}
        </colgroup>
        <thead className="text-tiny text-default-500">
          <tr>
            {COLUMNS.map(([name]) => (
              <th key={name} className={`px-3 py-2 font-medium ${name === '预计提升' ? 'text-right' : ''}`}>
                {name}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="divide-y divide-divider">
          {proposals.map((proposal, index) => {
            const change = expectedChange(proposal, rows);
            const title = proposal.title || proposal.id || '--';
            return (
              <tr key={proposal.id ?? index} data-proposal={proposal.id} className="align-top">
                <td className="px-3 py-2">
                  <UserText value={title} className="block truncate font-medium" withTitle />
                  <TimeText value={proposal.createdAt} className="text-tiny text-default-500" />
                </td>
                <td className="px-3 py-2">
                  <Chip size="sm" variant="flat" color={statusColor(proposal.status)}>
                    {statusLabel(proposal.status)}
                  </Chip>
                </td>
                <td className="px-3 py-2">
                  <NamedRecord name={proposal.adUnitName} id={proposal.adUnitId} />
                </td>
                <td className="px-3 py-2" {...codeProps}>
                  {formatValue(proposal.fromNetwork)} → {formatValue(proposal.toNetwork)}
                </td>
                <td className="px-3 py-2 text-right tabular-nums">
                  <span>{liftText(proposal.expectedLiftPct)}</span>
                  {change ? (
                    <span className="block text-tiny text-default-500" data-expected-change="">
                      当前 {change.current} → 预计 {change.expected}
                    </span>
                  ) : null}
                </td>
                <td className="px-3 py-2">
                  <UserText value={proposal.comment} className="block truncate" withTitle />
                  {proposal.approverName || proposal.approverEmployeeId ? (
                    <span className="block text-tiny text-default-500" data-approver="">
                      审批人{' '}
                      {proposal.approverName ? <UserText value={proposal.approverName} /> : <CodeText value={proposal.approverEmployeeId} />}
                    </span>
                  ) : null}
                  <TimeText value={proposal.decidedAt ?? proposal.updatedAt} className="text-tiny text-default-500" />
                </td>
                <td className="px-3 py-2">
                  {isDecidable(proposal) && proposal.id ? (
                    // the buttons are named after the proposal's title, which stays as written
                    <span className="flex gap-1" {...userTextProps}>
                      <Button size="sm" color="primary" variant="flat" aria-label={`通过 ${title}`} onPress={() => onDecide(proposal, 'approved')}>
                        通过
                      </Button>
                      <Button size="sm" color="danger" variant="flat" className="text-danger-700 dark:text-danger" aria-label={`拒绝 ${title}`} onPress={() => onDecide(proposal, 'rejected')}>
                        拒绝
                      </Button>
                    </span>
                  ) : (
                    <span className="text-tiny text-default-500">--</span>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
