import { Button, Input, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader, Tab, Tabs } from '@heroui/react';
import { useCallback, useReducer, useRef, useState } from 'react';
import type { MonetizationApi } from '../../../api';
import { AutoTranslate } from '../../../frame/autotranslate';
import { ConfirmDialog, CopyableCode, DataPanel, MetricStrip, PageFocusStrip, PageShell, StatusLines, UserText, useOperations } from '../../../frame/kit';
import { failureMessage } from '../../shared/records';
import { firstMessage } from '../../../frame/format';
import { openApiFocus } from './focus';
import {
  INITIAL_KEY_NAME,
  INITIAL_KEY_SCOPES,
  INITIAL_WEBHOOK_EVENTS,
  KEY_EXPIRY_PLACEHOLDER,
  normalizeApiKeys,
  normalizeDeliveries,
  normalizeWebhooks,
  validateApiKeyForm,
  validateWebhookForm,
  type ApiKeyRow,
  type DeliveryRow,
  type WebhookRow,
} from './model';
import { ApiKeyList, DeliveryPanel, WebhookList } from './OpenApiLists';

export type OpenApiPageApi = Pick<
  MonetizationApi,
  | 'listOpenApiKeys'
  | 'listWebhookSubscriptions'
  | 'createOpenApiKey'
  | 'revokeOpenApiKey'
  | 'createWebhookSubscription'
  | 'updateWebhookSubscription'
  | 'deleteWebhookSubscription'
  | 'listWebhookDeliveries'
  | 'sendWebhookTest'
  | 'redeliverWebhookDelivery'
>;

const FALLBACK = '接口与通知操作失败';

interface Loaded {
  keys: unknown;
  webhooks: WebhookRow[];
}

/**
 * Open API ("/open-api"): API keys, webhook subscriptions and their delivery
 * log. A new key's secret lives only in this component's state while its
 * dialog is open; it is never stored, logged or shown again.
 */
export default function OpenApiPage({ view, api }: { view: string; api: OpenApiPageApi }) {
  const { run, status, error, setError, running } = useOperations();
  const [generation, reload] = useReducer((n: number) => n + 1, 0);

  const [keyName, setKeyName] = useState(INITIAL_KEY_NAME);
  const [keyScopes, setKeyScopes] = useState(INITIAL_KEY_SCOPES);
  const [keyExpiry, setKeyExpiry] = useState('');
  const [keyDialogOpen, setKeyDialogOpen] = useState(false);
  const [newKey, setNewKey] = useState<{ name: string; secret: string } | null>(null);
  const [revoking, setRevoking] = useState<ApiKeyRow | null>(null);

  const [webhookUrl, setWebhookUrl] = useState('');
  const [webhookEvents, setWebhookEvents] = useState(INITIAL_WEBHOOK_EVENTS);
  const [webhookSecret, setWebhookSecret] = useState('');
  const [webhookActive, setWebhookActive] = useState(true);
  const [editingWebhook, setEditingWebhook] = useState<string | null>(null);
  const [webhookDialogOpen, setWebhookDialogOpen] = useState(false);
  const [deleting, setDeleting] = useState<WebhookRow | null>(null);

  // The open tab survives the panel's reloads.
  const [tab, setTab] = useState<string>('keys');
  const [selected, setSelected] = useState<WebhookRow | null>(null);
  const [deliveries, setDeliveries] = useState<DeliveryRow[]>([]);
  const [deliveriesLoading, setDeliveriesLoading] = useState(false);
  const deliveryRequest = useRef(0);

  const load = useCallback(async (): Promise<Loaded> => {
    const keys = await api.listOpenApiKeys();
    const webhooks = normalizeWebhooks(await api.listWebhookSubscriptions());
    return { keys, webhooks };
  }, [api]);

  const resetWebhookForm = () => {
    setEditingWebhook(null);
    setWebhookUrl('');
    setWebhookSecret('');
    setWebhookEvents(INITIAL_WEBHOOK_EVENTS);
    setWebhookActive(true);
    setWebhookDialogOpen(false);
  };

  const loadDeliveries = async (webhook: WebhookRow) => {
    const mine = ++deliveryRequest.current;
    setSelected(webhook);
    setDeliveriesLoading(true);
    setError(null);
    try {
      const list = normalizeDeliveries(await api.listWebhookDeliveries(webhook.id, 25));
      if (mine === deliveryRequest.current) setDeliveries(list);
    } catch (failure) {
      if (mine === deliveryRequest.current) setError(failureMessage(failure, '加载投递记录失败'));
    } finally {
      if (mine === deliveryRequest.current) setDeliveriesLoading(false);
    }
  };

  const createKey = () => {
    const checked = validateApiKeyForm({ name: keyName, scopes: keyScopes, expiry: keyExpiry });
    if (!checked.ok) return setError(firstMessage(checked.messages, 'API Key 信息不完整'));
    void run(
      {
        progress: '正在创建 API Key',
        fallback: FALLBACK,
        request: async () => {
          const created = await api.createOpenApiKey(checked.body);
          setKeyName(INITIAL_KEY_NAME);
          setKeyScopes(INITIAL_KEY_SCOPES);
          setKeyExpiry('');
          setKeyDialogOpen(false);
          if (typeof created?.secret === 'string' && created.secret !== '') setNewKey({ name: checked.body.name, secret: created.secret });
        },
      },
      reload,
    );
  };

  const revokeKey = (key: ApiKeyRow) =>
    void run(
      {
        progress: '正在停用 API Key',
        fallback: FALLBACK,
        request: async () => {
          await api.revokeOpenApiKey(key.id);
          setRevoking(null);
        },
      },
      reload,
    );

  const saveWebhook = () => {
    const checked = validateWebhookForm({ url: webhookUrl, events: webhookEvents, secret: webhookSecret, isActive: webhookActive });
    if (!checked.ok) return setError(firstMessage(checked.messages, '通知地址信息不完整'));
    const id = editingWebhook;
    void run(
      {
        progress: id ? '正在更新通知地址' : '正在新增通知地址',
        fallback: FALLBACK,
        request: async () => {
          if (id) await api.updateWebhookSubscription(id, checked.body);
          else await api.createWebhookSubscription(checked.body);
          resetWebhookForm();
        },
      },
      reload,
    );
  };

  const editWebhook = (webhook: WebhookRow) => {
    setEditingWebhook(webhook.id);
    setWebhookUrl(webhook.url === '--' ? '' : webhook.url);
    setWebhookEvents(webhook.events.join(', '));
    setWebhookActive(webhook.isActive);
    setWebhookSecret('');
    setWebhookDialogOpen(true);
  };

  const toggleWebhook = (webhook: WebhookRow) =>
    void run(
      {
        progress: webhook.isActive ? '正在停用通知地址' : '正在启用通知地址',
        fallback: FALLBACK,
        request: () => api.updateWebhookSubscription(webhook.id, { isActive: !webhook.isActive }),
      },
      reload,
    );

  const deleteWebhook = (webhook: WebhookRow) =>
    void run(
      {
        progress: '正在删除通知地址',
        fallback: FALLBACK,
        request: async () => {
          await api.deleteWebhookSubscription(webhook.id);
          setDeleting(null);
          if (selected?.id === webhook.id) {
            deliveryRequest.current += 1;
            setSelected(null);
            setDeliveries([]);
            setDeliveriesLoading(false);
          }
        },
      },
      reload,
    );

  // Test and redelivery answer at once; the delivery itself is sent by the backend, so the panel shows the queued row.
  const sendTest = async (webhook: WebhookRow) => {
    const ok = await run({ progress: '正在发送测试', success: '测试事件已排队', fallback: FALLBACK, request: () => api.sendWebhookTest(webhook.id) }, reload);
    if (ok) await loadDeliveries(webhook);
  };

  const redeliver = async (delivery: DeliveryRow) => {
    const webhook = selected;
    if (!webhook) return;
    const ok = await run(
      { progress: '正在重新投递', success: '已重新排队投递', fallback: FALLBACK, request: () => api.redeliverWebhookDelivery(webhook.id, delivery.id) },
      reload,
    );
    if (ok) await loadDeliveries(webhook);
  };

  return (
    <PageShell title="接口与通知" eyebrow={view}>
      <DataPanel
        key={generation}
        title="外部系统访问"
        summary="管理外部系统访问、通知地址和投递记录。"
        prelude={<PageFocusStrip focus={openApiFocus} />}
        load={load}
        render={(data) => {
          // The status is computed at every render against the current time.
          const keys = normalizeApiKeys(data.keys, new Date());
          const active = data.webhooks.filter((w) => w.isActive).length;
          return (
            <div data-open-api-visual="developer-access-console" className="flex flex-col gap-4">
              <MetricStrip
                items={[
                  { label: '访问凭证', value: String(keys.length), hint: 'API Key' },
                  { label: '通知地址', value: `${active}/${data.webhooks.length}`, hint: '有效地址', tone: active > 0 ? 'good' : 'warning' },
                  { label: '投递记录', value: String(deliveries.length), hint: selected ? '已选择通知地址' : '选择通知地址' },
                  { label: '写入权限', value: '受限', hint: '仅开放已授权操作', tone: 'warning' },
                ]}
              />
              <div className="flex flex-wrap items-center justify-between gap-3 rounded-medium border border-divider px-4 py-3">
                <div className="flex flex-col">
                  <span className="text-small font-semibold">外部系统访问</span>
                  <span className="text-tiny text-default-500">变更 API Key 或通知地址前，先确认可访问范围和投递状态。</span>
                </div>
                <div data-open-api-action="modal-actions" className="flex flex-wrap gap-2">
                  <Button size="sm" color="primary" onPress={() => setKeyDialogOpen(true)}>
                    创建 API Key
                  </Button>
                  <Button
                    size="sm"
                    variant="flat"
                    onPress={() => {
                      resetWebhookForm();
                      setWebhookDialogOpen(true);
                    }}
                  >
                    新增通知地址
                  </Button>
                </div>
              </div>
              <Tabs aria-label="外部系统访问" variant="underlined" selectedKey={tab} onSelectionChange={(key) => setTab(String(key))}>
                <Tab key="keys" title="API Key">
                  <ApiKeyList keys={keys} onRevoke={setRevoking} />
                </Tab>
                <Tab key="webhooks" title="通知地址">
                  <WebhookList
                    webhooks={data.webhooks}
                    onEdit={editWebhook}
                    onToggle={toggleWebhook}
                    onTest={(w) => void sendTest(w)}
                    onDeliveries={(w) => void loadDeliveries(w)}
                    onDelete={setDeleting}
                  />
                </Tab>
              </Tabs>
              <DeliveryPanel webhook={selected} deliveries={deliveries} loading={deliveriesLoading} onRedeliver={(d) => void redeliver(d)} />
            </div>
          );
        }}
      />
      <StatusLines status={status} error={error} />

      <Modal isOpen={keyDialogOpen} onOpenChange={setKeyDialogOpen} placement="center" size="lg">
        <ModalContent>
          <AutoTranslate>
            <ModalHeader>创建 API Key</ModalHeader>
            <ModalBody className="flex flex-col gap-3">
              <Input size="sm" label="名称" value={keyName} onValueChange={setKeyName} />
              <Input size="sm" label="可访问范围" value={keyScopes} onValueChange={setKeyScopes} classNames={{ input: 'font-mono' }} translate="no" />
              <Input size="sm" label="过期时间" value={keyExpiry} placeholder={KEY_EXPIRY_PLACEHOLDER} onValueChange={setKeyExpiry} translate="no" />
              <StatusLines status={null} error={error} />
            </ModalBody>
            <ModalFooter>
              <Button color="primary" isLoading={running.has('正在创建 API Key')} onPress={createKey}>
                创建
              </Button>
            </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>

      <Modal isOpen={newKey !== null} onOpenChange={(open) => (open ? undefined : setNewKey(null))} placement="center" size="lg" isDismissable={false}>
        <ModalContent>
          <AutoTranslate>
            <ModalHeader>API Key 已创建</ModalHeader>
            <ModalBody className="flex flex-col gap-3" data-open-api-visual="new-key-secret">
              <p className="text-small">
                <UserText value={newKey?.name ?? ''} className="font-medium" /> 的完整密钥：
              </p>
              {newKey ? <CopyableCode value={newKey.secret} label="完整密钥" variant="block" /> : null}
              <p className="text-small font-medium text-warning-700">密钥只显示这一次，关闭后无法再次查看，请立即复制并妥善保存。</p>
            </ModalBody>
            <ModalFooter>
              <Button color="primary" onPress={() => setNewKey(null)}>
                我已保存，关闭
              </Button>
            </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>

      <Modal isOpen={webhookDialogOpen} onOpenChange={setWebhookDialogOpen} placement="center" size="lg">
        <ModalContent>
          <AutoTranslate>
            <ModalHeader>{editingWebhook ? '编辑通知地址' : '新增通知地址'}</ModalHeader>
            <ModalBody className="flex flex-col gap-3">
              <div>
                <Button
                  size="sm"
                  variant={webhookActive ? 'flat' : 'bordered'}
                  color={webhookActive ? 'success' : 'default'}
                  aria-pressed={webhookActive}
                  onPress={() => setWebhookActive((flag) => !flag)}
                >
                  {webhookActive ? '有效' : '已停用'}
                </Button>
              </div>
              <Input size="sm" label="通知地址" value={webhookUrl} placeholder="https://hooks.example.com/lumora" onValueChange={setWebhookUrl} translate="no" />
              <Input size="sm" label="通知事件" value={webhookEvents} onValueChange={setWebhookEvents} translate="no" />
              <Input
                size="sm"
                type="password"
                autoComplete="new-password"
                label="签名密钥"
                description={editingWebhook ? '留空则保留已保存的签名密钥' : undefined}
                value={webhookSecret}
                onValueChange={setWebhookSecret}
              />
              <StatusLines status={null} error={error} />
            </ModalBody>
            <ModalFooter>
              {editingWebhook ? (
                <Button variant="light" onPress={resetWebhookForm}>
                  取消
                </Button>
              ) : null}
              <Button color="primary" onPress={saveWebhook}>
                {editingWebhook ? '保存通知地址' : '新增通知地址'}
              </Button>
            </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>

      <ConfirmDialog
        isOpen={revoking !== null}
        title="停用这个 API Key？"
        description={
          <AutoTranslate>
            停用后，使用 <UserText value={revoking?.name ?? ''} className="font-medium" />（<span translate="no">{revoking?.keyPrefix}</span>）的外部系统将无法再访问，且不能恢复。
          </AutoTranslate>
        }
        confirmLabel="停用 API Key"
        isBusy={running.has('正在停用 API Key')}
        onConfirm={() => revoking && revokeKey(revoking)}
        onCancel={() => setRevoking(null)}
      />
      <ConfirmDialog
        isOpen={deleting !== null}
        title="删除这个通知地址？"
        description={
          <AutoTranslate>
            将删除 <UserText value={deleting?.url ?? ''} className="break-all font-medium" /> 及它的全部投递记录，删除后无法恢复。
          </AutoTranslate>
        }
        confirmLabel="删除通知地址"
        isBusy={running.has('正在删除通知地址')}
        onConfirm={() => deleting && deleteWebhook(deleting)}
        onCancel={() => setDeleting(null)}
      />
    </PageShell>
  );
}
