import { Button, Card, CardBody, CardHeader, Chip, Input, Modal, ModalBody, ModalContent, ModalHeader } from '@heroui/react';
import { useCallback, useReducer, useState } from 'react';
import { firstMessage, formatFixed, formatMoney, formatRate } from '../../../frame/format';
import { ActionBar, DataPanel, EmptyCard, PageFocusStrip, PageShell, StatusLines, TimeText, codeProps, useOperations } from '../../../frame/kit';
import { AutoTranslate } from '../../../frame/autotranslate';
import type { PageProps } from '../../shared/pageProps';
import { mediationFocus } from './focus';
import {
  effectiveAdUnitId,
  INITIAL_NETWORKS_TEXT,
  normalizeMediationRanking,
  normalizeMediationRule,
  rankingFilter,
  validateMediationRuleForm,
  type RankingRow,
  type SavedRule,
} from './model';

export type MediationApi = Pick<PageProps['api'], 'getMediationRule' | 'rankMediationNetworks' | 'saveMediationRule'>;

/**
 * Mediation ("/mediation"): the saved rule and the ranking of one ad unit. The
 * unit field, the action bar and the rule dialog sit outside the data panel,
 * so that a unit the backend does not know can be corrected on the page.
 */
export default function MediationPage({ view, api }: { view: string; api: MediationApi }) {
  const [adUnitText, setAdUnitText] = useState('');
  const [networksText, setNetworksText] = useState(INITIAL_NETWORKS_TEXT);
  const [floorText, setFloorText] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const { run, status, error, setError } = useOperations();
  // The rule of the last successful load, shown inside the dialog; none after a failed load.
  const [savedRule, setSavedRule] = useState<{ rule: SavedRule | null } | null>(null);
  const [generation, reload] = useReducer((n: number) => n + 1, 0);

  const load = useCallback(async (): Promise<RankingRow[]> => {
    const unit = effectiveAdUnitId(adUnitText);
    try {
      const [rule, ranking] = await Promise.all([api.getMediationRule(unit), api.rankMediationNetworks(rankingFilter(adUnitText))]);
      setSavedRule({ rule: normalizeMediationRule(rule) });
      return normalizeMediationRanking(ranking);
    } catch (failure) {
      setSavedRule(null);
      throw failure;
    }
  }, [api, adUnitText]);

  const save = () => {
    const checked = validateMediationRuleForm({ adUnitText, networksText, floorText });
    if (!checked.ok) return setError(firstMessage(checked.messages, '收益排序规则不完整'));
    void run(
      {
        progress: '正在保存',
        request: async () => {
          await api.saveMediationRule(checked.body);
          setDialogOpen(false);
        },
        fallback: '保存收益排序规则失败',
      },
      reload,
    );
  };

  return (
    <PageShell title="收益排序" eyebrow={view}>
      <div className="flex flex-col gap-2">
        <ActionBar label="排序规则操作" align="start">
          <span className="mr-auto text-small font-medium text-default-600">排序规则操作</span>
          <Input
            size="sm"
            label="广告位"
            className="w-56"
            value={adUnitText}
            placeholder="留空则用默认广告位"
            onValueChange={setAdUnitText}
            onKeyDown={(event) => {
              if (event.key === 'Enter') reload();
            }}
          />
          <Button size="sm" color="primary" onPress={() => setDialogOpen(true)}>
            保存规则
          </Button>
          <Button size="sm" variant="flat" onPress={reload}>
            重新排序
          </Button>
        </ActionBar>
        <StatusLines status={status} error={error} />
      </div>
      <DataPanel
        key={generation}
        title="收益排序"
        summary="按收益表现调整广告源请求顺序和最低收益要求。"
        prelude={<PageFocusStrip focus={mediationFocus} />}
        load={load}
        render={(ranking) => <MediationRankingList rows={ranking} />}
      />
      <Modal isOpen={dialogOpen} onOpenChange={setDialogOpen} placement="center" size="lg">
        <ModalContent>
          <ModalHeader>收益排序规则</ModalHeader>
          <ModalBody className="flex flex-col gap-3 pb-6">
            {/* the dialog is portalled out of the page's translated subtree */}
            <AutoTranslate>
              <Input size="sm" label="广告位" value={adUnitText} placeholder="留空则用默认广告位" onValueChange={setAdUnitText} />
              <Input size="sm" label="参与排序的广告源" value={networksText} onValueChange={setNetworksText} />
              <Input size="sm" label="最低 eCPM" inputMode="decimal" value={floorText} onValueChange={setFloorText} />
              <Button size="sm" color="primary" onPress={save}>
                保存规则
              </Button>
              <StatusLines status={status} error={error} />
              {savedRule ? <SavedMediationRuleCard rule={savedRule.rule} /> : null}
            </AutoTranslate>
          </ModalBody>
        </ModalContent>
      </Modal>
    </PageShell>
  );
}

function SavedMediationRuleCard({ rule }: { rule: SavedRule | null }) {
  if (!rule) return <EmptyCard label="这个广告位还没有保存排序规则" />;
  return (
    <div data-saved-rule="" className="flex flex-col gap-2 rounded-medium border border-divider px-3 py-2 text-small">
      <span className="font-medium">已保存规则</span>
      <div className="flex flex-wrap gap-1" {...codeProps}>
        {rule.enabledNetworks.map((network) => (
          <Chip key={network} size="sm" variant="flat">
            {network}
          </Chip>
        ))}
      </div>
      <span>
        最低 eCPM <span className="tabular-nums">{rule.floorEcpm === null ? '未设置' : formatMoney(rule.floorEcpm)}</span> / 更新时间 <TimeText value={rule.updatedAt} />
      </span>
    </div>
  );
}

function MediationRankingList({ rows }: { rows: RankingRow[] }) {
  if (rows.length === 0) return <EmptyCard label="暂无排序数据" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="text-small font-semibold">广告源排序</CardHeader>
      <CardBody className="pt-0">
        <ol aria-label="广告源排序" className="flex flex-col divide-y divide-divider">
          {rows.map((row, index) => (
            <li key={`${row.network}-${index}`} data-ranking-network={row.network} className="flex flex-wrap items-center gap-x-6 gap-y-1 py-2 text-small">
              <span {...codeProps} className="min-w-28 font-medium">
                {row.network}
              </span>
              <span>
                eCPM <span className="tabular-nums">{formatMoney(row.ecpm)}</span>
              </span>
              <span>
                填充率 <span className="tabular-nums">{formatRate(row.fillRate)}</span>
              </span>
              <Chip size="sm" variant="flat" color="primary">
                评分 {formatFixed(row.score, 2)}
              </Chip>
            </li>
          ))}
        </ol>
      </CardBody>
    </Card>
  );
}
