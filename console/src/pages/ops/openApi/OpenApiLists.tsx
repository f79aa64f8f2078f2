import { Button, Card, CardBody, CardHeader, Chip, Spinner } from '@heroui/react';
import { formatCount, formatValue, statusLabel } from '../../../frame/format';
import { CodeText, EmptyCard, TimeText, UserText, userTextProps } from '../../../frame/kit';
import { canRedeliver, deliveryStatusColor, keyStatusColor, type ApiKeyRow, type DeliveryRow, type WebhookRow } from './model';

function Chips({ values, empty, label }: { values: readonly string[]; empty: string; label: string }) {
  if (values.length === 0) return <span className="text-tiny text-default-500">{empty}</span>;
  return (
    <span className="flex flex-wrap gap-1" aria-label={label} translate="no">
      {values.map((value) => (
        <Chip key={value} size="sm" variant="flat">
          {value}
        </Chip>
      ))}
    </span>
  );
}

export function ApiKeyList({ keys, onRevoke }: { keys: readonly ApiKeyRow[]; onRevoke: (key: ApiKeyRow) => void }) {
  if (keys.length === 0) return <EmptyCard label="暂无 API Key" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="text-small font-semibold">API Key</CardHeader>
      <CardBody className="pt-0">
        <ul aria-label="API Key" className="flex flex-col divide-y divide-divider">
          {keys.map((key) => (
            <li key={key.id} data-api-key={key.id} className="grid grid-cols-1 items-center gap-2 py-2 text-small md:grid-cols-[1.2fr_1.5fr_1fr_auto]">
              <span className="flex flex-col">
                <UserText value={key.name} className="font-medium" />
                <CodeText value={key.keyPrefix} className="text-default-500" />
              </span>
              <Chips values={key.scopes} empty="未设置权限" label="可访问范围" />
              <span className="flex flex-col items-start gap-1">
                <Chip size="sm" variant="flat" color={keyStatusColor(key.status)}>
                  {statusLabel(key.status)}
                </Chip>
                <span className="text-tiny text-default-500">
                  过期时间 <TimeText value={key.expiresAt} />
                </span>
              </span>
              <Button
                size="sm"
                color="danger"
                variant="flat"
                data-density="compact-row-action"
                className="text-danger-700 dark:text-danger"
                isDisabled={key.status === 'revoked'}
                {...userTextProps}
                aria-label={`停用 ${key.name}`}
                onPress={() => onRevoke(key)}
              >
                停用
              </Button>
            </li>
          ))}
        </ul>
      </CardBody>
    </Card>
  );
}

export interface WebhookListProps {
  webhooks: readonly WebhookRow[];
  onEdit: (webhook: WebhookRow) => void;
  onToggle: (webhook: WebhookRow) => void;
  onTest: (webhook: WebhookRow) => void;
  onDeliveries: (webhook: WebhookRow) => void;
  onDelete: (webhook: WebhookRow) => void;
}

export function WebhookList({ webhooks, onEdit, onToggle, onTest, onDeliveries, onDelete }: WebhookListProps) {
  if (webhooks.length === 0) return <EmptyCard label="暂无通知地址" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="text-small font-semibold">通知地址</CardHeader>
      <CardBody className="pt-0">
        <ul aria-label="通知地址" className="flex flex-col divide-y divide-divider">
          {webhooks.map((webhook) => (
            <li key={webhook.id} data-webhook={webhook.id} className="flex flex-col gap-2 py-2 text-small">
              <div className="grid grid-cols-1 items-center gap-2 md:grid-cols-[1.6fr_1.4fr_auto]">
                <span className="flex min-w-0 flex-col">
                  <UserText value={webhook.url} className="break-all font-medium" />
                  <span className="text-tiny text-default-500">
                    更新时间 <TimeText value={webhook.updatedAt ?? webhook.createdAt} />
                  </span>
                </span>
                <Chips values={webhook.events} empty="未设置通知事件" label="通知事件" />
                <Chip size="sm" variant="flat" color={webhook.isActive ? 'success' : 'default'}>
                  {statusLabel(webhook.status)}
                </Chip>
              </div>
              <div role="group" {...userTextProps} aria-label={`通知地址操作 ${webhook.url}`} className="flex flex-wrap gap-2">
                <Button size="sm" variant="flat" onPress={() => onEdit(webhook)}>
                  编辑
                </Button>
                <Button size="sm" variant="flat" onPress={() => onToggle(webhook)}>
                  {webhook.isActive ? '停用' : '启用'}
                </Button>
                <Button size="sm" variant="flat" isDisabled={!webhook.isActive} onPress={() => onTest(webhook)}>
                  发送测试
                </Button>
                <Button size="sm" variant="flat" onPress={() => onDeliveries(webhook)}>
                  投递记录
                </Button>
                <Button size="sm" variant="flat" color="danger" className="text-danger-700 dark:text-danger" onPress={() => onDelete(webhook)}>
                  删除
                </Button>
              </div>
            </li>
          ))}
        </ul>
      </CardBody>
    </Card>
  );
}

export interface DeliveryPanelProps {
  webhook: WebhookRow | null;
  deliveries: readonly DeliveryRow[];
  loading: boolean;
  onRedeliver: (delivery: DeliveryRow) => void;
}

export function DeliveryPanel({ webhook, deliveries, loading, onRedeliver }: DeliveryPanelProps) {
  if (!webhook) return <EmptyCard label="选择通知地址查看投递记录" />;
  return (
    <Card shadow="none" className="border border-divider" data-open-api-visual="delivery-panel">
      <CardHeader className="flex flex-col items-start gap-0">
        <span className="text-small font-semibold">投递记录</span>
        <UserText value={webhook.url} className="break-all text-tiny text-default-500" />
      </CardHeader>
      <CardBody className="pt-0">
        {loading ? (
          <Spinner size="sm" role="status" aria-label="正在加载投递记录" />
        ) : deliveries.length === 0 ? (
          <EmptyCard label="暂无投递记录" />
        ) : (
          <ul aria-label="投递记录" className="flex flex-col divide-y divide-divider">
            {deliveries.map((delivery) => (
              <li key={delivery.id} data-delivery={delivery.id} className="grid grid-cols-1 items-center gap-2 py-2 text-small md:grid-cols-[1.5fr_auto_auto_1.5fr_auto]">
                <span className="flex flex-col">
                  <span translate="no" className="font-medium">
                    {delivery.event}
                  </span>
                  <CodeText value={delivery.id} className="text-default-500" />
                  {delivery.error ? (
                    <span translate="no" className="text-tiny text-danger-700 dark:text-danger" data-delivery-error>
                      {delivery.error}
                    </span>
                  ) : null}
                </span>
                <Chip size="sm" variant="flat" color={deliveryStatusColor(delivery.status)}>
                  {statusLabel(delivery.status)}
                </Chip>
                <span>尝试 {formatCount(delivery.attempts)} 次</span>
                <span className="text-tiny text-default-500">
                  <CodeText value={`HTTP ${formatValue(delivery.statusCode)}`} /> · <TimeText value={delivery.createdAt} />
                </span>
                {canRedeliver(delivery) ? (
                  <Button size="sm" variant="flat" color="warning" className="text-warning-800 dark:text-warning" aria-label={`重新投递 ${delivery.id}`} onPress={() => onRedeliver(delivery)}>
                    重新投递
                  </Button>
                ) : (
                  <span />
                )}
              </li>
            ))}
          </ul>
        )}
      </CardBody>
    </Card>
  );
}
