import { Button, Card, CardBody, CardHeader, Chip, Divider, Input, Modal, ModalBody, ModalContent, ModalHeader } from '@heroui/react';
import { useCallback, useReducer, useRef, useState, type ReactNode } from 'react';
import { formatMoney, formatValue, statusLabel } from '../../../frame/format';
import { ActionBar, CodeText, ControlStrip, DataPanel, EmptyCard, MetricStrip, PageShell, StatusLines, UserText, useOperations, userTextProps } from '../../../frame/kit';
import { AutoTranslate } from '../../../frame/autotranslate';
import type { PageProps } from '../../shared/pageProps';
import { firstMessage, type FormCheck } from '../../../frame/format';
import { IdLink } from '../IdLink';
import {
  campaignChipColor,
  campaignControls,
  campaignMetrics,
  chainCreatedId,
  directFillLabel,
  directFillResult,
  INITIAL_CAMPAIGN_FORM,
  launchAction,
  listFilters,
  ROWS_SHOWN,
  utcDate,
  validateAdForm,
  validateAdGroupForm,
  validateCampaignForm,
  validateDirectFillCheck,
  validateSpendDeduction,
  type CampaignData,
  type CampaignForm,
} from './model';
import type { AdGroup, Campaign, DirectAd } from '../../../api';

const ACTION_FALLBACK = '广告活动操作失败';

/** The operations this page calls. */
export type CampaignsApi = Pick<
  PageProps['api'],
  'listCampaigns' | 'listAdGroups' | 'listDirectAds' | 'createCampaign' | 'createAdGroup' | 'createAd' | 'deductDirectSpend' | 'selectDirectFill'
> & {
  setCampaignStatus: (id: string, status: 'active' | 'paused') => Promise<unknown>;
};

export interface CampaignsPageProps {
  view: string;
  api: CampaignsApi;
  /** The current instant; injected by tests. */
  now?: () => Date;
}

/** The campaign launch desk ("/campaigns"): chained create forms, spend, direct fill and the three lists. */
export default function CampaignsPage({ view, api, now = () => new Date() }: CampaignsPageProps) {
  const [form, setForm] = useState<CampaignForm>(INITIAL_CAMPAIGN_FORM);
  // A load reads the fields as they are when it starts, including an id just put there.
  const formRef = useRef(form);
  formRef.current = form;
  const [dialogOpen, setDialogOpen] = useState(false);
  const [fill, setFill] = useState<Record<string, unknown> | null>(null);
  const { run, status, error, setError } = useOperations();
  const [generation, reload] = useReducer((n: number) => n + 1, 0);

  const load = useCallback(async (): Promise<CampaignData> => {
    const filters = listFilters(formRef.current);
    const [campaigns, adGroups, ads] = await Promise.all([
      api.listCampaigns(filters.campaigns),
      api.listAdGroups(filters.adGroups),
      api.listDirectAds(filters.ads),
    ]);
    return { campaigns, adGroups, ads };
  }, [api]);

  const setField = (key: keyof CampaignForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  /** The body of a passed check; a refused one shows its first message and leaves the status line as it was. */
  function checked<T>(result: FormCheck<T>, fallback: string): T | undefined {
    if (result.ok) return result.body;
    setError(firstMessage(result.messages, fallback));
    return undefined;
  }

  const send = (progress: string, request: () => Promise<unknown>, success?: string) =>
    void run({ progress, request, fallback: ACTION_FALLBACK, success }, reload);

  const actions = {
    createCampaign: () => {
      const body = checked(validateCampaignForm(form), '广告活动信息不完整');
      // The new id goes into the form before the reload, which then filters by it.
      if (body) send('正在创建广告活动', async () => {
          const created = await api.createCampaign(body);
          setForm((f) => chainCreatedId(f, 'campaign', created));
        });
    },
    createAdGroup: () => {
      const body = checked(validateAdGroupForm(form), '投放组信息不完整');
      if (body) send('正在创建投放组', async () => {
          const created = await api.createAdGroup(body);
          setForm((f) => chainCreatedId(f, 'adGroup', created));
        });
    },
    createAd: () => {
      const body = checked(validateAdForm(form), '广告信息不完整');
      if (body) send('正在创建广告', () => api.createAd(body));
    },
    deductSpend: () => {
      const body = checked(validateSpendDeduction(form, utcDate(now())), '消耗信息不完整');
      if (body) send('正在记录消耗', () => api.deductDirectSpend(body));
    },
    checkFill: () => {
      const body = checked(validateDirectFillCheck(form.adUnit, now().toISOString()), '可投放检查信息不完整');
      if (body) send('正在检查可投放状态', async () => setFill(directFillResult(await api.selectDirectFill(body))));
    },
    launch: (campaign: Campaign) => {
      const switchTo = launchAction(campaign.status);
      if (!switchTo || !campaign.id) return;
      const going = switchTo.target === 'active';
      const id = campaign.id;
      send(going ? '正在上线广告活动' : '正在暂停广告活动', () => api.setCampaignStatus(id, switchTo.target), going ? '已上线' : '已暂停');
    },
    useCampaign: (id: string) => setForm((f) => ({ ...f, campaignId: id })),
    useAdGroup: (id: string) => {
      setForm((f) => ({ ...f, adGroupId: id }));
      reload();
    },
    useAd: (id: string) => setForm((f) => ({ ...f, adId: id })),
  };
  const lines = { status, error };

  const field = (key: keyof CampaignForm, label: string, extra: { type?: string; inputMode?: 'decimal' } = {}) => (
    <Input size="sm" label={label} value={form[key]} onValueChange={setField(key)} {...extra} />
  );

  return (
    <PageShell title="广告活动" eyebrow={view}>
      <DataPanel
        key={generation}
        title="广告活动"
        summary="管理投放活动、预算、素材和消耗。"
        prelude={<ControlStrip title="广告活动" items={campaignControls(form)} />}
        load={load}
        render={(data) => (
          <div className="flex flex-col gap-4">
            <MetricStrip items={campaignMetrics(data)} />
            <ActionBar label="广告上线操作" align="start">
              <span className="mr-auto text-small font-medium text-default-600">广告上线操作</span>
              <Button size="sm" color="primary" onPress={() => setDialogOpen(true)}>
                打开上线表单
              </Button>
            </ActionBar>
            <Card shadow="none" className="border border-divider">
              <CardHeader className="text-small font-semibold">广告活动状态</CardHeader>
              <CardBody className="flex flex-col gap-3 pt-0">
                <StatusCardLines form={form} fill={fill} lines={lines} />
                <Divider />
                <CampaignList rows={data.campaigns} onUse={actions.useCampaign} onLaunch={actions.launch} />
                <AdGroupList rows={data.adGroups} onUse={actions.useAdGroup} />
                <DirectAdList rows={data.ads} onUse={actions.useAd} />
              </CardBody>
            </Card>
          </div>
        )}
      />
      <Modal isOpen={dialogOpen} onOpenChange={setDialogOpen} placement="center" size="5xl" scrollBehavior="inside">
        <ModalContent>
          <ModalHeader>广告上线表单</ModalHeader>
          <ModalBody className="pb-6">
            {/* the dialog is portalled out of the page's translated subtree */}
            <AutoTranslate>
              <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
                <FormCard title="广告活动">
                  {field('campaignName', '活动名称')}
                  {field('campaignBid', '出价', { inputMode: 'decimal' })}
                  {field('dailyBudget', '每日预算', { inputMode: 'decimal' })}
                  {field('totalBudget', '总预算', { inputMode: 'decimal' })}
                  <Button size="sm" color="primary" onPress={actions.createCampaign}>
                    创建广告活动
                  </Button>
                </FormCard>
                <FormCard title="投放组">
                  {field('campaignId', '活动 ID')}
                  {field('adGroupName', '投放组名称')}
                  {field('adGroupBid', '单独出价', { inputMode: 'decimal' })}
                  <Button size="sm" variant="flat" onPress={actions.createAdGroup}>
                    创建投放组
                  </Button>
                </FormCard>
                <FormCard title="广告">
                  {field('adGroupId', '投放组 ID')}
                  {field('creativeId', '素材 ID')}
                  {field('landingUrl', '落地页地址', { type: 'url' })}
                  <Button size="sm" variant="flat" onPress={actions.createAd}>
                    创建广告
                  </Button>
                </FormCard>
                <FormCard title="消耗和可投放检查">
                  {field('adId', '广告 ID')}
                  {field('spend', '消耗金额', { inputMode: 'decimal' })}
                  {field('adUnit', '广告位')}
                  <div className="flex flex-wrap gap-2">
                    <Button size="sm" variant="flat" onPress={actions.deductSpend}>
                      记录消耗
                    </Button>
                    <Button size="sm" variant="flat" onPress={actions.checkFill}>
                      预览可投放状态
                    </Button>
                  </div>
                </FormCard>
              </div>
              {/* The dialog covers the status card, so its lines show here too. */}
              <StatusCardLines form={form} fill={fill} lines={lines} />
            </AutoTranslate>
          </ModalBody>
        </ModalContent>
      </Modal>
    </PageShell>
  );
}

function FormCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="text-small font-semibold">{title}</CardHeader>
      <CardBody className="flex flex-col gap-2 pt-0">{children}</CardBody>
    </Card>
  );
}

function StatusCardLines({ form, fill, lines }: { form: CampaignForm; fill: Record<string, unknown> | null; lines: { status: string | null; error: string | null } }) {
  return (
    <div className="flex flex-col gap-1 text-small">
      <span>
        活动 ID: <span translate="no">{form.campaignId}</span>
      </span>
      <span>
        投放组 ID: <span translate="no">{form.adGroupId}</span>
      </span>
      <span>
        素材 ID: <span translate="no">{form.creativeId}</span>
      </span>
      {fill ? (
        <div data-direct-fill="" className="rounded-medium border border-divider px-3 py-2">
          可投放状态 {directFillLabel(fill)}
          {typeof fill.adId === 'string' && fill.adId !== '' ? (
            <>
              {' · 广告 '}
              <CodeText value={fill.adId} />
            </>
          ) : null}
        </div>
      ) : null}
      <StatusLines {...lines} />
    </div>
  );
}

function ListCard({ title, empty, count, children }: { title: string; empty: string; count: number; children: ReactNode }) {
  if (count === 0) return <EmptyCard label={empty} />;
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h4 className="text-small font-semibold">{title}</h4>
      <ul className="flex flex-col divide-y divide-divider rounded-medium border border-divider">{children}</ul>
    </section>
  );
}

/** One record of a list: its name, its id as a link, the details, and "使用" (plus any other actions) at the end. */
function PickRow({ name, id, linkLabel, onUse, actions, children }: { name?: unknown; id: string; linkLabel: string; onUse: (id: string) => void; actions?: ReactNode; children: ReactNode }) {
  return (
    <li className="flex flex-wrap items-center gap-x-4 gap-y-1 px-3 py-2 text-small">
      {name === undefined ? null : <UserText value={name} className="font-medium" />}
      <IdLink id={id} label={linkLabel} onPress={() => onUse(id)} />
      {children}
      <span className="ml-auto flex gap-2">
        {actions}
        <Button size="sm" variant="light" aria-label={`使用 ${id}`} onPress={() => onUse(id)}>
          使用
        </Button>
      </span>
    </li>
  );
}

/** The record a row belongs to: its name, then its id as secondary text (the id alone when the answer has no name). */
function ParentName({ name, id }: { name?: string; id?: string }) {
  return (
    <>
      {name ? <UserText value={name} /> : null} <CodeText value={id} className="text-default-500" />
    </>
  );
}

function ActiveChip({ status }: { status: unknown }) {
  return (
    <Chip size="sm" variant="flat" color={status === 'active' ? 'success' : 'default'}>
      {statusLabel(status)}
    </Chip>
  );
}

function CampaignList({ rows, onUse, onLaunch }: { rows: Campaign[]; onUse: (id: string) => void; onLaunch: (row: Campaign) => void }) {
  return (
    <ListCard title="广告活动" empty="暂无广告活动" count={rows.length}>
      {rows.slice(0, ROWS_SHOWN).map((row, index) => {
        const switchTo = launchAction(row.status);
        const launch = switchTo ? (
          <Button
            size="sm"
            variant="flat"
            color={switchTo.target === 'active' ? 'success' : 'warning'}
            // its accessible name holds the campaign's name, which stays as typed
            {...userTextProps}
            aria-label={`${switchTo.label} ${formatValue(row.name)}`}
            onPress={() => onLaunch(row)}
          >
            {switchTo.label}
          </Button>
        ) : null;
        return (
          <PickRow key={row.id || index} name={row.name} id={row.id ?? ''} linkLabel="使用活动" onUse={onUse} actions={launch}>
            <Chip size="sm" variant="flat" color={campaignChipColor(row.status)}>
              {statusLabel(row.status)}
            </Chip>
            <span>
              出价 <span className="tabular-nums">{formatMoney(row.bid, row.currency ?? 'USD')}</span>
            </span>
            <span>
              今日消耗 <span className="tabular-nums">{formatMoney(row.todaySpend, row.currency ?? 'USD')}</span> / 累计{' '}
              <span className="tabular-nums">{formatMoney(row.totalSpend, row.currency ?? 'USD')}</span>
            </span>
          </PickRow>
        );
      })}
    </ListCard>
  );
}

function AdGroupList({ rows, onUse }: { rows: AdGroup[]; onUse: (id: string) => void }) {
  return (
    <ListCard title="投放组" empty="暂无投放组" count={rows.length}>
      {rows.slice(0, ROWS_SHOWN).map((row, index) => (
        <PickRow key={row.id || index} name={row.name} id={row.id ?? ''} linkLabel="使用投放组" onUse={onUse}>
          <span>
            活动 <ParentName name={row.campaignName} id={row.campaignId} />
          </span>
          <ActiveChip status={row.status} />
        </PickRow>
      ))}
    </ListCard>
  );
}

function DirectAdList({ rows, onUse }: { rows: DirectAd[]; onUse: (id: string) => void }) {
  return (
    <ListCard title="广告" empty="暂无广告" count={rows.length}>
      {rows.slice(0, ROWS_SHOWN).map((row, index) => (
        <PickRow key={row.id || index} id={row.id ?? ''} linkLabel="使用广告" onUse={onUse}>
          <span>
            投放组 <ParentName name={row.adGroupName} id={row.adGroupId} />
          </span>
          <span>
            素材 <CodeText value={row.creativeId} />
          </span>
          <span translate="no" className="break-all text-default-500">
            {formatValue(row.landingUrl)}
          </span>
          <ActiveChip status={row.status} />
        </PickRow>
      ))}
    </ListCard>
  );
}
