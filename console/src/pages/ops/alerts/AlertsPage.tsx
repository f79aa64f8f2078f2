import {
  Button,
  Card,
  CardBody,
  CardHeader,
  Chip,
  Drawer,
  DrawerBody,
  DrawerContent,
  DrawerFooter,
  DrawerHeader,
  Input,
  Modal,
  ModalBody,
  ModalContent,
  ModalFooter,
  ModalHeader,
  Select,
  SelectItem,
} from '@heroui/react';
import { useCallback, useReducer, useState } from 'react';
import type { MonetizationApi } from '../../../api';
import { AutoTranslate } from '../../../frame/autotranslate';
import { columnLabel, enabledLabel, firstMessage } from '../../../frame/format';
import { ActionBar, CodeText, codeProps, DataPanel, EmptyCard, PageFocusStrip, PageShell, StatusLines, TimeText, useOperations } from '../../../frame/kit';
import { alertsFocus } from './focus';
import {
  ALERT_METRICS,
  ALERT_OPERATORS,
  CHANGE_DIRECTIONS,
  channelLabel,
  RULE_KINDS,
  INITIAL_ROUTE_CHANNEL,
  INITIAL_RULE_FORM,
  ROUTE_TARGET_PLACEHOLDER,
  normalizeAlertRules,
  normalizeChannelRoutes,
  ruleConditionText,
  ruleFormOf,
  savedRouteTarget,
  scanCounters,
  validateAlertRuleForm,
  validateRouteForm,
  type AlertRuleForm,
  type AlertRuleRow,
  type ChannelRoute,
} from './model';

export type AlertsPageApi = Pick<
  MonetizationApi,
  'listAlertRules' | 'listAlertChannelRoutes' | 'createAlertRule' | 'updateAlertRule' | 'setAlertRuleEnabled' | 'scanAlerts' | 'upsertAlertChannelRoute'
>;

const FALLBACK = 'Alert operation failed';

interface Loaded {
  rules: AlertRuleRow[];
  routes: ChannelRoute[];
}

/** The choices of a select: the known values, plus the current one when the backend sent another. */
function withCurrent(values: readonly { key: string; label: string }[], current: string) {
  return values.some((v) => v.key === current) || current.trim() === '' ? values : [...values, { key: current, label: current }];
}

/** A row of pressed/unpressed buttons choosing one of a few values. */
function Choice<K extends string>({ label, options, value, onChange }: { label: string; options: readonly { key: K; label: string }[]; value: K; onChange: (key: K) => void }) {
  return (
    <div role="group" aria-label={label} className="flex flex-wrap items-center gap-2">
      <span className="text-small text-default-600">{label}</span>
      {options.map((o) => (
        <Button key={o.key} size="sm" variant={o.key === value ? 'flat' : 'bordered'} color={o.key === value ? 'primary' : 'default'} aria-pressed={o.key === value} onPress={() => onChange(o.key)}>
          {o.label}
        </Button>
      ))}
    </div>
  );
}

/** Alerts ("/alerts"): threshold and change rules, the manual scan and the channel routes. */
export default function AlertsPage({ view, api }: { view: string; api: AlertsPageApi }) {
  const { run, status, error, setError } = useOperations();
  const [generation, reload] = useReducer((n: number) => n + 1, 0);
  const [form, setForm] = useState<AlertRuleForm>(INITIAL_RULE_FORM);
  const [editing, setEditing] = useState<string | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [routeChannel, setRouteChannel] = useState(INITIAL_ROUTE_CHANNEL);
  const [routeTarget, setRouteTarget] = useState('');
  // Once the user typed a target it is kept; until then it follows the saved route of the channel.
  const [targetTyped, setTargetTyped] = useState(false);
  const [routes, setRoutes] = useState<ChannelRoute[]>([]);
  const [scan, setScan] = useState<{ response: unknown } | null>(null);

  const load = useCallback(async (): Promise<Loaded> => {
    const [rules, routeList] = await Promise.all([api.listAlertRules(), api.listAlertChannelRoutes()]);
    const loaded = { rules: normalizeAlertRules(rules), routes: normalizeChannelRoutes(routeList) };
    setRoutes(loaded.routes);
    return loaded;
  }, [api]);

  const set = <K extends keyof AlertRuleForm>(key: K) => (value: AlertRuleForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const resetForm = () => {
    setForm(INITIAL_RULE_FORM);
    setEditing(null);
    setDialogOpen(false);
  };

  const saveRule = () => {
    const checked = validateAlertRuleForm(form);
    if (!checked.ok) return setError(firstMessage(checked.messages, '预警规则不完整'));
    const id = editing;
    void run(
      {
        progress: id ? '正在更新预警规则' : '正在新增预警规则',
        fallback: FALLBACK,
        request: async () => {
          if (id) await api.updateAlertRule(id, checked.body);
          else await api.createAlertRule(checked.body);
          resetForm();
        },
      },
      reload,
    );
  };

  const editRule = (rule: AlertRuleRow) => {
    setForm(ruleFormOf(rule));
    setEditing(rule.id);
    setDialogOpen(true);
  };

  const toggleRule = (rule: AlertRuleRow) =>
    void run(
      {
        progress: rule.enabled ? '正在停用预警规则' : '正在启用预警规则',
        fallback: FALLBACK,
        request: () => api.setAlertRuleEnabled(rule.id, !rule.enabled),
      },
      reload,
    );

  const runScan = () =>
    void run(
      {
        progress: '正在检查',
        fallback: FALLBACK,
        request: async () => setScan({ response: await api.scanAlerts() }),
      },
      reload,
    );

  const followSavedRoute = (channel: string) => {
    if (!targetTyped) setRouteTarget(savedRouteTarget(routes, channel) ?? '');
  };

  const openDrawer = () => {
    followSavedRoute(routeChannel);
    setDrawerOpen(true);
  };

  const saveRoute = () => {
    const checked = validateRouteForm(routeChannel, routeTarget);
    if (!checked.ok) return setError(firstMessage(checked.messages, '通知方式不完整'));
    void run(
      {
        progress: '保存通知方式',
        fallback: FALLBACK,
        request: async () => {
          await api.upsertAlertChannelRoute(checked.body);
          setTargetTyped(false);
          setDrawerOpen(false);
        },
      },
      reload,
    );
  };

  const metricOptions = withCurrent(ALERT_METRICS.map((m) => ({ key: m, label: columnLabel(m) })), form.metric);
  const opOptions = withCurrent(ALERT_OPERATORS, form.op);

  return (
    <PageShell title="预警" eyebrow={view}>
      <DataPanel
        key={generation}
        title="Alert rules"
        summary="管理预警规则，查看最近检查结果和通知方式。"
        prelude={<PageFocusStrip focus={alertsFocus} />}
        load={load}
        render={(data) => (
          <div className="flex flex-col gap-4">
            <ActionBar label="预警规则操作" align="start">
              <span className="mr-auto text-small font-medium text-default-600">预警规则操作</span>
              <Button
                size="sm"
                color="primary"
                onPress={() => {
                  resetForm();
                  setDialogOpen(true);
                }}
              >
                新增预警规则
              </Button>
              <Button size="sm" variant="flat" onPress={runScan}>
                立即检查
              </Button>
              <Button size="sm" variant="flat" onPress={openDrawer}>
                通知方式
              </Button>
            </ActionBar>
            <AlertRuleList rules={data.rules} onEdit={editRule} onToggle={toggleRule} />
            {scan ? <ScanCard response={scan.response} /> : null}
          </div>
        )}
      />
      <StatusLines status={status} error={error} />

      <Modal isOpen={dialogOpen} onOpenChange={setDialogOpen} placement="center" size="lg">
        <ModalContent>
          <AutoTranslate>
            <ModalHeader>{editing ? '编辑预警规则' : '新增预警规则'}</ModalHeader>
            <ModalBody className="flex flex-col gap-3">
              <div>
                <Button size="sm" variant={form.enabled ? 'flat' : 'bordered'} aria-pressed={form.enabled} onPress={() => set('enabled')(!form.enabled)}>
                  {enabledLabel(form.enabled)}
                </Button>
              </div>
              <Select
                size="sm"
                label="检查指标"
                selectedKeys={form.metric ? [form.metric] : []}
                disallowEmptySelection
                onSelectionChange={(keys) => set('metric')(String([...keys][0] ?? form.metric))}
              >
                {metricOptions.map((o) => (
                  <SelectItem key={o.key}>{o.label}</SelectItem>
                ))}
              </Select>
              <Choice label="规则类型" options={RULE_KINDS} value={form.kind} onChange={set('kind')} />
              {form.kind === 'change' ? (
                <>
                  <Choice label="变化方向" options={CHANGE_DIRECTIONS} value={form.direction} onChange={set('direction')} />
                  <Input
                    size="sm"
                    label="变化幅度（%）"
                    inputMode="decimal"
                    value={form.changePercent}
                    description="与上一个同样长度的周期相比，例如 20 表示 20 %"
                    onValueChange={set('changePercent')}
                    translate="no"
                  />
                </>
              ) : (
                <>
                  <Select
                    size="sm"
                    label="判断条件"
                    selectedKeys={form.op ? [form.op] : []}
                    disallowEmptySelection
                    onSelectionChange={(keys) => set('op')(String([...keys][0] ?? form.op))}
                  >
                    {opOptions.map((o) => (
                      <SelectItem key={o.key}>{o.label}</SelectItem>
                    ))}
                  </Select>
                  <Input size="sm" label="阈值" inputMode="decimal" value={form.threshold} onValueChange={set('threshold')} translate="no" />
                </>
              )}
              <Input size="sm" label="检查周期" value={form.windowSpec} description="例如 1d、7d、12h" onValueChange={set('windowSpec')} translate="no" />
              <Input size="sm" label="通知方式" value={form.channels} description="多个渠道用逗号或空格分开，例如 inapp, email" onValueChange={set('channels')} translate="no" />
              <StatusLines status={null} error={error} />
            </ModalBody>
            <ModalFooter>
              {editing ? (
                <Button variant="light" onPress={resetForm}>
                  取消
                </Button>
              ) : null}
              <Button color="primary" onPress={saveRule}>
                {editing ? '保存规则' : '新增规则'}
              </Button>
            </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>

      <Drawer isOpen={drawerOpen} onOpenChange={setDrawerOpen} placement="right" size="sm">
        <DrawerContent>
          <AutoTranslate>
            <DrawerHeader className="flex flex-col gap-1">
              <span>通知方式</span>
              <span className="text-tiny font-normal text-default-500">选择预警发送到哪里</span>
            </DrawerHeader>
            <DrawerBody data-alert-visual="notification-route-drawer" className="flex flex-col gap-3">
              <Input
                size="sm"
                label="通知渠道"
                value={routeChannel}
                translate="no"
                onValueChange={(value) => {
                  setRouteChannel(value);
                  followSavedRoute(value);
                }}
              />
              <Input
                size="sm"
                label="接收地址"
                isRequired
                value={routeTarget}
                placeholder={ROUTE_TARGET_PLACEHOLDER}
                translate="no"
                onValueChange={(value) => {
                  setRouteTarget(value);
                  setTargetTyped(true);
                }}
              />
              <section aria-label="已保存通知方式" className="flex flex-col gap-2">
                <span className="text-small font-medium">已保存通知方式</span>
                <div className="flex flex-wrap gap-1">
                  {routes.map((route) => (
                    <Chip key={route.id} size="sm" variant="flat">
                      <span {...(channelLabel(route.channel) === null ? codeProps : {})}>{channelLabel(route.channel) ?? route.channel}</span> ·{' '}
                      <span {...codeProps}>{route.target}</span>
                    </Chip>
                  ))}
                </div>
              </section>
              <StatusLines status={null} error={error} />
            </DrawerBody>
            <DrawerFooter>
              <Button variant="light" onPress={() => setDrawerOpen(false)}>
                关闭
              </Button>
              <Button color="primary" onPress={saveRoute}>
                保存通知方式
              </Button>
            </DrawerFooter>
          </AutoTranslate>
        </DrawerContent>
      </Drawer>
    </PageShell>
  );
}

function AlertRuleList({ rules, onEdit, onToggle }: { rules: readonly AlertRuleRow[]; onEdit: (rule: AlertRuleRow) => void; onToggle: (rule: AlertRuleRow) => void }) {
  if (rules.length === 0) return <EmptyCard label="暂无预警规则" />;
  return (
    <Card shadow="none" className="border border-divider">
      <CardHeader className="text-small font-semibold">已配置规则</CardHeader>
      <CardBody className="pt-0">
        <ul aria-label="已配置规则" className="flex flex-col divide-y divide-divider">
          {rules.map((rule) => (
            <li key={rule.id} data-alert-rule={rule.id} className="grid grid-cols-1 items-center gap-2 py-2 text-small md:grid-cols-[1.2fr_1fr_1.4fr_auto]">
              <span className="flex flex-col">
                <span className="font-medium">
                  {columnLabel(rule.metric)} <CodeText value={rule.metric} className="text-default-500" />
                </span>
                <span className="text-tiny text-default-500">
                  更新时间 <TimeText value={rule.updatedAt} />
                </span>
              </span>
              <span data-alert-condition="">{ruleConditionText(rule)}</span>
              <span className="flex flex-wrap items-center gap-1">
                {rule.channels.length === 0 ? (
                  <span className="text-tiny text-default-500">未设置通知方式</span>
                ) : (
                  rule.channels.map((channel) => {
                    const words = channelLabel(channel);
                    return (
                      <Chip key={channel} size="sm" variant="flat" {...(words === null ? codeProps : {})}>
                        {words ?? channel}
                      </Chip>
                    );
                  })
                )}
                <Chip size="sm" variant="flat" color={rule.enabled ? 'success' : 'default'}>
                  {enabledLabel(rule.enabled)}
                </Chip>
              </span>
              <span role="group" aria-label={`规则操作 ${rule.metric}`} className="flex gap-2">
                <Button size="sm" variant="flat" aria-label={`编辑规则 ${rule.id}`} onPress={() => onEdit(rule)}>
                  编辑
                </Button>
                <Button size="sm" variant="flat" aria-label={`${rule.enabled ? '停用' : '启用'}规则 ${rule.id}`} onPress={() => onToggle(rule)}>
                  {rule.enabled ? '停用' : '启用'}
                </Button>
              </span>
            </li>
          ))}
        </ul>
      </CardBody>
    </Card>
  );
}

function ScanCard({ response }: { response: unknown }) {
  return (
    <Card shadow="none" className="border border-divider" data-alert-visual="scan-result">
      <CardBody className="grid grid-cols-2 gap-3 md:grid-cols-4">
        {scanCounters(response).map((counter) => (
          <div key={counter.key} className="flex flex-col rounded-medium border border-divider px-3 py-2">
            <span className="text-tiny text-default-500">{counter.label}</span>
            <span data-scan-counter={counter.key} className="text-xl font-semibold tabular-nums">
              {counter.value}
            </span>
          </div>
        ))}
      </CardBody>
    </Card>
  );
}
