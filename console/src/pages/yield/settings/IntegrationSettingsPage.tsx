import { Button, Card, CardBody, CardHeader, Chip, Input, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader, Select, SelectItem } from '@heroui/react';
import { useCallback, useReducer, useState } from 'react';
import { enabledLabel, formatValue, type ControlItem } from '../../../frame/format';
import { CodeText, ControlStrip, DataPanel, EmptyCard, EnabledToggle, MetricStrip, PageShell, StatusLines, UserText, codeProps, useOperations, userTextProps } from '../../../frame/kit';
import { AutoTranslate } from '../../../frame/autotranslate';
import type { PageProps } from '../../shared/pageProps';
import { firstMessage } from '../../../frame/format';
import {
  afterSave,
  authWord,
  INITIAL_SETTINGS_FORM,
  merchantOptions,
  normalizeIntegrationSettings,
  ownerTypeLabel,
  ownerTypesFor,
  picksMerchant,
  settingMetrics,
  validateAggregatorCredentialForm,
  validateIntegrationSettingForm,
  type IntegrationSetting,
  type MerchantOption,
  type OwnerType,
  type SettingsForm,
} from './model';

export type IntegrationSettingsApi = Pick<
  PageProps['api'],
  'listIntegrationSettings' | 'listEnterprises' | 'createIntegrationSetting' | 'createIntegrationCredential'
>;

const CONTROLS: ControlItem[] = [
  { title: '授权覆盖', status: '必需', tone: 'warning', description: '每个启用的广告源都需要平台默认授权，或商户自己的授权。' },
  { title: '授权优先级', status: '平台优先', tone: 'good', description: '平台授权作为默认连接；商户自己的授权只影响自己的账号。' },
  { title: '保存授权', status: '已校验', tone: 'good', description: '保存前确认广告源、已保存授权、供应商和适用对象。' },
];

type DialogKind = 'aggregator' | 'setting';

/** The one chosen key of a single-choice list ('' for none); a form-driven change may hand the key as text. */
function chosenKey(keys: 'all' | Iterable<string | number> | string): string {
  if (typeof keys === 'string') return keys === 'all' ? '' : keys;
  return String([...keys][0] ?? '');
}

/**
 * Integration settings ("/settings"): which stored credential each network
 * uses, and new aggregator keys. A key or secret is never read back: the
 * fields are masked and emptied after every save.
 */
export default function IntegrationSettingsPage({ view, api }: { view: string; api: IntegrationSettingsApi }) {
  const [form, setForm] = useState<SettingsForm>(INITIAL_SETTINGS_FORM);
  const [dialog, setDialog] = useState<DialogKind | null>(null);
  const { run, status, error, setError } = useOperations();
  const [generation, reload] = useReducer((n: number) => n + 1, 0);
  // Platform staff choose which of their merchants a merchant's own credential is for.
  const [merchants, setMerchants] = useState<MerchantOption[]>([]);

  const load = useCallback(async () => {
    const [settings, enterprises] = await Promise.all([
      api.listIntegrationSettings(),
      view === 'platform' ? api.listEnterprises('merchant') : Promise.resolve([]),
    ]);
    const options = merchantOptions(enterprises);
    setMerchants(options);
    return { settings: normalizeIntegrationSettings(settings), merchants: options };
  }, [api, view]);
  const set = <K extends keyof SettingsForm>(key: K) => (value: SettingsForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  /** After a save the key, secret and endpoint (or the reference) are emptied and the dialog closes. */
  const saved = (kind: DialogKind) => {
    setForm((f) => afterSave(f, kind));
    setDialog(null);
  };

  const saveAggregator = () => {
    const checked = validateAggregatorCredentialForm(form, view);
    if (!checked.ok) return setError(firstMessage(checked.messages, '授权信息不完整'));
    void run(
      {
        progress: '正在保存',
        request: async () => {
          await api.createIntegrationCredential(checked.body);
          saved('aggregator');
        },
        fallback: '保存聚合商授权失败',
      },
      reload,
    );
  };

  const saveSetting = () => {
    const checked = validateIntegrationSettingForm(form, view);
    if (!checked.ok) return setError(firstMessage(checked.messages, '授权设置不完整'));
    void run(
      {
        progress: '正在保存',
        request: async () => {
          await api.createIntegrationSetting(checked.body);
          saved('setting');
        },
        fallback: '保存授权设置失败',
      },
      reload,
    );
  };

  const text = (key: keyof SettingsForm, label: string, extra: { type?: string; autoComplete?: string; className?: string } = {}) => (
    <Input size="sm" label={label} value={form[key] as string} onValueChange={set(key) as (v: string) => void} {...extra} />
  );
  const secret = (key: 'apiKey' | 'apiSecret', label: string) =>
    text(key, label, { type: 'password', autoComplete: 'new-password', className: 'flex-1' });

  const shared = {
    toggle: <EnabledToggle label="启用这个授权" isEnabled={form.enabled} onChange={set('enabled')} />,
    owner: (
      <Select
        size="sm"
        label="适用对象"
        className="flex-1"
        selectedKeys={[view === 'platform' ? form.ownerType : 'enterprise']}
        disallowEmptySelection
        onSelectionChange={(keys) => {
          const next = [...keys][0];
          if (next === 'platform' || next === 'enterprise') set('ownerType')(next as OwnerType);
        }}
      >
        {ownerTypesFor(view).map((o) => (
          <SelectItem key={o.value}>{o.label}</SelectItem>
        ))}
      </Select>
    ),
    merchant: picksMerchant(form, view) ? (
      <Select
        size="sm"
        label="商户"
        className="flex-1"
        placeholder={merchants.length === 0 ? '没有可选的商户' : '选择商户'}
        items={merchants}
        selectedKeys={form.enterpriseId ? [form.enterpriseId] : []}
        onSelectionChange={(keys) => set('enterpriseId')(chosenKey(keys))}
      >
        {(m) => (
          <SelectItem key={m.id} textValue={m.name}>
            <span {...userTextProps}>{m.name}</span>
            <span translate="no" className="ml-2 text-tiny text-default-500">
              {m.id}
            </span>
          </SelectItem>
        )}
      </Select>
    ) : null,
  };

  return (
    <PageShell title="授权设置" eyebrow={view}>
      <DataPanel
        key={generation}
        title="授权连接"
        summary="管理广告源授权，确认哪些账号可以拉取收益。"
        prelude={<ControlStrip title="授权连接" items={CONTROLS} />}
        load={load}
        render={({ settings, merchants: named }) => (
          <div className="flex flex-col gap-4">
            <MetricStrip items={settingMetrics(settings)} />
            <div role="group" aria-label="第三方聚合商授权" className="flex flex-wrap items-center gap-2 rounded-medium border border-divider px-3 py-2">
              <div className="mr-auto flex flex-col">
                <span className="text-small font-medium">第三方聚合商授权</span>
                <span className="text-tiny text-default-500">密钥加密保存后，只把已保存授权分配给对应广告源。</span>
              </div>
              <Button size="sm" color="primary" onPress={() => setDialog('aggregator')}>
                连接聚合商
              </Button>
              <Button size="sm" variant="flat" onPress={() => setDialog('setting')}>
                保存授权
              </Button>
            </div>
            <IntegrationSettingList settings={settings} merchants={named} />
            <StatusLines status={status} error={error} />
          </div>
        )}
      />
      <Modal isOpen={dialog === 'aggregator'} onOpenChange={(open) => setDialog(open ? 'aggregator' : null)} placement="center" size="3xl">
        <ModalContent>
          <ModalHeader>连接聚合商</ModalHeader>
          <ModalBody className="flex flex-col gap-3">
            {/* the dialog is portalled out of the page's translated subtree */}
            <AutoTranslate>
              {shared.toggle}
              <div className="flex gap-3">
                {shared.owner}
                {shared.merchant}
                {text('aggregatorNetwork', '广告源', { className: 'flex-1' })}
              </div>
              {text('externalAccountId', '外部账号')}
              {text('reportEndpoint', '报表地址', { type: 'url' })}
              <div className="flex gap-3">
                {secret('apiKey', '访问密钥')}
                {secret('apiSecret', '密钥密码')}
              </div>
              {text('apiVersion', '接口版本')}
              <StatusLines status={status} error={error} />
            </AutoTranslate>
          </ModalBody>
          <ModalFooter>
            <Button size="sm" color="primary" onPress={saveAggregator}>
              保存授权
            </Button>
          </ModalFooter>
        </ModalContent>
      </Modal>
      <Modal isOpen={dialog === 'setting'} onOpenChange={(open) => setDialog(open ? 'setting' : null)} placement="center" size="3xl">
        <ModalContent>
          <ModalHeader>保存授权</ModalHeader>
          <ModalBody className="flex flex-col gap-3">
            {/* the dialog is portalled out of the page's translated subtree */}
            <AutoTranslate>
              {shared.toggle}
              <div className="flex gap-3">
                {shared.owner}
                {shared.merchant}
              </div>
              {text('settingNetwork', '广告源')}
              {text('credentialRef', '已保存授权')}
              <div className="flex gap-3">
                {text('provider', '服务商', { className: 'flex-1' })}
                {text('mode', '授权方式', { className: 'flex-1' })}
                {text('credType', '授权类型', { className: 'flex-1' })}
              </div>
              {text('externalAccountId', '外部账号')}
              {text('apiVersion', '接口版本')}
              <StatusLines status={status} error={error} />
            </AutoTranslate>
          </ModalBody>
          <ModalFooter>
            <Button size="sm" color="primary" onPress={saveSetting}>
              保存设置
            </Button>
          </ModalFooter>
        </ModalContent>
      </Modal>
    </PageShell>
  );
}

function AuthWord({ code }: { code: string }) {
  const word = authWord(code);
  return word === null ? <CodeText value={code} /> : <>{word}</>;
}

function IntegrationSettingList({ settings, merchants }: { settings: IntegrationSetting[]; merchants: readonly MerchantOption[] }) {
  if (settings.length === 0) return <EmptyCard label="暂无授权连接" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="text-small font-semibold">授权连接</CardHeader>
      <CardBody className="pt-0">
        <ul aria-label="授权连接" className="flex flex-col divide-y divide-divider">
          {settings.map((s) => (
            <li key={s.id} data-setting-id={s.id} className="grid grid-cols-1 gap-2 py-2 text-small md:grid-cols-[1fr_1fr_2fr_auto] md:items-center">
              <span className="flex flex-col">
                <span translate="no" className="font-medium">
                  {s.network}
                </span>
                <span className="text-tiny text-default-500">
                  {ownerTypeLabel(s.ownerType)}
                  {s.ownerType === 'enterprise' && s.enterpriseId !== '' && (
                    <>
                      {' · '}
                      <UserText value={s.enterpriseName || (merchants.find((m) => m.id === s.enterpriseId)?.name ?? s.enterpriseId)} />
                    </>
                  )}
                </span>
              </span>
              <span className="flex flex-col">
                <span>
                  <span {...codeProps}>{formatValue(s.provider)}</span> / <AuthWord code={s.mode} />
                </span>
                <span className="text-tiny text-default-500">
                  <AuthWord code={s.credType} />
                </span>
              </span>
              <span className="flex min-w-0 flex-col">
                <span className="text-tiny text-default-500">已保存授权</span>
                <span translate="no" className="break-all font-mono text-tiny">
                  {s.credentialRef}
                </span>
              </span>
              <Chip size="sm" variant="flat" color={s.enabled ? 'success' : 'default'}>
                {enabledLabel(s.enabled)}
              </Chip>
            </li>
          ))}
        </ul>
      </CardBody>
    </Card>
  );
}
