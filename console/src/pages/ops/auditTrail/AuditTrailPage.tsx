import { Button, Card, CardBody, CardHeader, Chip, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from '@heroui/react';
import { Download } from 'lucide-react';
import { useCallback, useState } from 'react';
import { useSearchParams } from 'react-router';
import type { AuditLogEntry, AuditLogPage, MonetizationApi, Withdrawal } from '../../../api';
import { AutoTranslate } from '../../../frame/autotranslate';
import { downloadFile, formatCount } from '../../../frame/format';
import { CodeText, codeProps, DataPanel, MetricStrip, NamedRecord, Notice, PageFocusStrip, PageShell, StatusLines, TimeText, useOperations } from '../../../frame/kit';
import { normalizeAlertRules, type AlertRuleRow } from '../alerts/model';
import { normalizeApiKeys, normalizeWebhooks, type WebhookRow } from '../openApi/model';
import { auditTrailFocus } from './focus';
import { auditCount, auditExportFileName, buildTimeline, type EntryParty, type TimelineEntry } from './model';

export type AuditTrailPageApi = Pick<
  MonetizationApi,
  'listAuditLogs' | 'listWithdrawals' | 'listOpenApiKeys' | 'listWebhookSubscriptions' | 'listAlertRules' | 'exportUnifiedAuditCsv'
>;

interface Loaded {
  log: AuditLogPage;
  /** The entry the address asks for (`?id=`), null when it names none or none is found. */
  focused: AuditLogEntry | null;
  withdrawals: Withdrawal[];
  keys: unknown;
  webhooks: WebhookRow[];
  rules: AlertRuleRow[];
}

const FAMILIES = ['提现结算', '接口与通知', '系统通知', '预警规则'];

/** Audit trail ("/audit-trail"): the unified audit log merged with the current evidence, and its CSV export. Read-only. */
export default function AuditTrailPage({ view, api }: { view: string; api: AuditTrailPageApi }) {
  const { run, status, error, running } = useOperations();
  const [exportOpen, setExportOpen] = useState(false);
  const [params, setParams] = useSearchParams();
  const focusId = params.get('id');

  const load = useCallback(async (): Promise<Loaded> => {
    const [log, focused, withdrawals, keys, webhooks, rules] = await Promise.all([
      api.listAuditLogs({ limit: 50 }),
      focusId ? api.listAuditLogs({ id: focusId, limit: 1 }).then((page) => page.data[0] ?? null) : Promise.resolve(null),
      api.listWithdrawals({ limit: 20 }),
      api.listOpenApiKeys(),
      api.listWebhookSubscriptions(),
      api.listAlertRules(),
    ]);
    return { log, focused, withdrawals, keys, webhooks: normalizeWebhooks(webhooks), rules: normalizeAlertRules(rules) };
  }, [api, focusId]);

  const showAll = () =>
    setParams((current) => {
      const next = new URLSearchParams(current);
      next.delete('id');
      return next;
    });

  // The export saves the file and closes the dialog; it does not reload the page.
  const exportCsv = () =>
    void run(
      {
        progress: '正在导出',
        success: '导出已准备好',
        fallback: '操作记录导出失败',
        request: async () => {
          const csv = await api.exportUnifiedAuditCsv({ limit: 10000 });
          downloadFile(csv, auditExportFileName(new Date()), 'text/csv');
          setExportOpen(false);
        },
      },
      () => {},
    );

  return (
    <PageShell title="操作记录" eyebrow={view}>
      <DataPanel
        title="操作记录"
        summary="查询重要操作、处理结果和可导出的记录。"
        prelude={<PageFocusStrip focus={auditTrailFocus} />}
        load={load}
        render={(data) => {
          const keys = normalizeApiKeys(data.keys, new Date());
          const total = auditCount(data.log.total, data.log.data.length);
          const entries = buildTimeline({ audit: data.log.data, withdrawals: data.withdrawals, keys, webhooks: data.webhooks, rules: data.rules });
          return (
            <div className="flex flex-col gap-4">
              <div className="flex flex-wrap items-center justify-between gap-3 rounded-medium border border-divider px-4 py-3">
                <div className="flex flex-col">
                  <span className="text-small font-semibold">操作记录导出</span>
                  <span className="text-tiny text-default-500">
                    {typeof data.log.total === 'number' ? `${formatCount(data.log.total)} 条记录 · ` : ''}可导出 CSV
                  </span>
                </div>
                <Button size="sm" color="primary" variant="flat" startContent={<Download size={14} aria-hidden />} onPress={() => setExportOpen(true)}>
                  导出
                </Button>
              </div>
              <StatusLines status={status} error={error} />
              {focusId ? <FocusedEntry id={focusId} entry={data.focused} onShowAll={showAll} /> : null}
              <div data-audit-visual="audit-evidence-timeline" className="flex flex-col gap-4">
                <MetricStrip
                  items={[
                    { label: '提现操作', value: formatCount(data.withdrawals.length), hint: '结算证据' },
                    { label: '操作记录', value: formatCount(total), hint: '统一审计日志' },
                    { label: 'API Key 变更', value: formatCount(keys.length), hint: '外部访问' },
                    { label: '通知地址', value: formatCount(data.webhooks.length), hint: '投递证据' },
                    { label: '导出状态', value: '可导出', hint: '合规包', tone: 'warning' },
                  ]}
                />
                <div className="grid grid-cols-1 gap-4 xl:grid-cols-[1fr_360px]">
                  <TimelineCard entries={entries} />
                  <EvidencePacket total={total} withdrawals={data.withdrawals.length} keysAndWebhooks={keys.length + data.webhooks.length} rules={data.rules.length} />
                </div>
                <EntryTable entries={entries} />
              </div>
            </div>
          );
        }}
      />

      <Modal isOpen={exportOpen} onOpenChange={setExportOpen} placement="center" size="lg" data-audit-visual="audit-export-modal">
        <ModalContent>
          <AutoTranslate>
            <ModalHeader>导出操作记录</ModalHeader>
            <ModalBody className="flex flex-col gap-3">
              <div className="rounded-medium border border-divider px-3 py-2">
                <p className="text-small font-semibold">导出范围</p>
                <p className="text-tiny text-default-500">最近 10,000 条操作记录 · CSV</p>
              </div>
              <div className="grid grid-cols-1 gap-2 md:grid-cols-3">
                <Notice title="提现证据" description="提现审批和付款状态。" tone="good" />
                <Notice title="接口证据" description="API Key 和通知地址变更。" tone="neutral" />
                <Notice title="规则证据" description="预警和 AI 审批记录。" tone="warning" />
              </div>
              <StatusLines status={null} error={error} />
            </ModalBody>
            <ModalFooter>
              <Button variant="light" onPress={() => setExportOpen(false)}>
                关闭
              </Button>
              <Button color="primary" startContent={<Download size={14} aria-hidden />} isLoading={running.has('正在导出')} onPress={exportCsv}>
                导出 CSV
              </Button>
            </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>
    </PageShell>
  );
}

/** The one entry the address names, above the trail; a chart's change marker leads here. */
function FocusedEntry({ id, entry, onShowAll }: { id: string; entry: AuditLogEntry | null; onShowAll: () => void }) {
  const entries = entry ? buildTimeline({ audit: [entry], withdrawals: [], keys: [], webhooks: [], rules: [] }) : [];
  return (
    <Card shadow="none" className="border border-primary" data-audit-focused={entry ? id : ''}>
      <CardHeader className="flex flex-wrap items-center justify-between gap-2">
        <span className="text-small font-semibold">
          所选记录 <CodeText value={id} />
        </span>
        <Button size="sm" variant="flat" onPress={onShowAll}>
          查看全部记录
        </Button>
      </CardHeader>
      <CardBody>{entry ? <EntryTable entries={entries} /> : <Notice title="未找到这条操作记录" description="它可能不在你可查看的范围内。" tone="warning" />}</CardBody>
    </Card>
  );
}

function TimelineCard({ entries }: { entries: readonly TimelineEntry[] }) {
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="flex flex-wrap items-center gap-2">
        <span className="text-small font-semibold">操作时间线</span>
        {FAMILIES.map((family) => (
          <Chip key={family} size="sm" variant="flat">
            {family}
          </Chip>
        ))}
      </CardHeader>
      <CardBody className="pt-0">
        {entries.length === 0 ? (
          <p className="text-small text-default-500">暂无操作记录</p>
        ) : (
          <ol aria-label="操作时间线" className="flex flex-col divide-y divide-divider">
            {entries.map((entry, index) => (
              <li key={index} className="grid grid-cols-[auto_1fr_auto] items-center gap-3 py-2 text-small">
                <Chip size="sm" variant="flat" color={entry.color}>
                  {entry.family}
                </Chip>
                <span className="flex min-w-0 flex-col">
                  <span className="truncate font-semibold" {...(entry.actionIsCode ? codeProps : {})}>
                    {entry.title}
                  </span>
                  <span className="truncate text-tiny text-default-500" title={entry.detail}>
                    {entry.detail}
                  </span>
                </span>
                <TimeText value={entry.time} className="text-tiny text-default-500" />
              </li>
            ))}
          </ol>
        )}
      </CardBody>
    </Card>
  );
}

function EvidencePacket({ total, withdrawals, keysAndWebhooks, rules }: { total: number; withdrawals: number; keysAndWebhooks: number; rules: number }) {
  const boxes = [
    { title: '统一操作记录', count: total, line: '统一审计表 + 平台审计表' },
    { title: '提现结算', count: withdrawals, line: '提现申请 / 审批 / 付款 / 冲正' },
    { title: '接口与通知', count: keysAndWebhooks, line: '密钥、通知地址、投递记录' },
    { title: '预警规则', count: rules, line: '阈值、通知方式、启用状态' },
  ];
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="flex flex-col items-start gap-0">
        <span className="text-small font-semibold">证据包</span>
        <span className="text-tiny text-default-500">按业务动作整理，可直接导出复核。</span>
      </CardHeader>
      <CardBody className="flex flex-col gap-2 pt-0">
        {boxes.map((box) => (
          <div key={box.title} className="rounded-medium border border-divider px-3 py-2">
            <div className="flex items-center justify-between gap-2">
              <span className="text-small font-medium">{box.title}</span>
              <Chip size="sm" variant="flat">
                {box.count}
              </Chip>
            </div>
            <span className="text-tiny text-default-500">{box.line}</span>
          </div>
        ))}
        <Notice title="记录不可改写" description="操作记录只追加，不覆盖历史；页面只汇总展示，不改写记录。" tone="good" />
      </CardBody>
    </Card>
  );
}

function EntryTable({ entries }: { entries: readonly TimelineEntry[] }) {
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="flex items-center gap-2">
        <span className="text-small font-semibold">操作记录</span>
        <Chip size="sm" variant="flat">
          {entries.length}
        </Chip>
      </CardHeader>
      <CardBody className="overflow-x-auto pt-0">
        <table aria-label="操作记录明细" className="w-full min-w-[720px] text-left text-small">
          <thead className="text-tiny text-default-500">
            <tr>
              <th className="py-2 font-medium">操作</th>
              <th className="py-2 font-medium">记录</th>
              <th className="py-2 font-medium">对象</th>
              <th className="py-2 font-medium">操作人</th>
              <th className="py-2 font-medium">状态</th>
              <th className="py-2 font-medium">时间</th>
            </tr>
          </thead>
          <tbody className="divide-y divide-divider">
            {entries.length === 0 ? (
              <tr>
                <td colSpan={6} className="py-4 text-center text-default-500">
                  暂无操作记录
                </td>
              </tr>
            ) : (
              entries.map((entry, index) => (
                <tr key={index}>
                  <td className="py-2">
                    <Chip size="sm" variant="flat" color={entry.color} {...(entry.actionIsCode ? codeProps : {})}>
                      {entry.action}
                    </Chip>
                  </td>
                  <td className="py-2">{entry.record}</td>
                  <td className="max-w-[420px] py-2">
                    <Party party={entry.object} />
                  </td>
                  <td className="max-w-[240px] py-2 text-tiny">
                    <Party party={entry.actor} />
                  </td>
                  <td className="py-2">
                    <Chip size="sm" variant="flat">
                      {entry.status}
                    </Chip>
                  </td>
                  <td className="py-2 text-tiny" data-audit-time="">
                    <TimeText value={entry.time} />
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </CardBody>
    </Card>
  );
}

/** Whom or what an entry names: an interface word, or a name with its id under it, or the id alone. */
function Party({ party }: { party: EntryParty | undefined }) {
  if (!party || (party.word === undefined && party.name === undefined && party.id === undefined)) return <span className="text-default-500">--</span>;
  if (party.word !== undefined) return <span>{party.word}</span>;
  if (party.name === undefined) return <CodeText value={party.id} />;
  return <NamedRecord name={party.name} id={party.id} className="max-w-full truncate" />;
}
