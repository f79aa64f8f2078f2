import { formatValue } from './numbers';

export const COLUMN_LABELS: Readonly<Record<string, string>> = {
  date: '日期',
  report_date: '报表日期',
  issued_date: '出账日期',
  network: '广告源',
  site: '站点',
  ad_unit: '广告位',
  placement: '版位',
  country: '国家',
  payee_enterprise_id: '收款方',
  source_enterprise_id: '来源企业',
  downstream_merchant: '下游商户',
  gross_revenue: '总收入',
  fee_received: '净收入',
  fee_received_real: '实际净收入',
  fee_rate: '分成比例',
  platform_margin: '平台毛利',
  cpm: '千次展示收益',
  ecpm: '有效千次展示收益',
  rate_fill: '填充率',
  ctr: '点击率',
  rate_real: '实际比例',
  margin_rate: '毛利率',
  amount_local: '本币金额',
  own_override_amount: '调整金额',
  quantity_request: '请求',
  quantity_fill: '填充',
  quantity_show: '展示',
  quantity_click: '点击',
  pay_status: '支付状态',
  currency: '币种',
};

const PREV_SUFFIX = '_prev';
const DELTA_SUFFIX = '_delta_rate';

function hasLabel(key: string): boolean {
  return Object.prototype.hasOwnProperty.call(COLUMN_LABELS, key);
}

/**
 * A column key for display: the dictionary label; comparison companions as
 * their base label plus " 上期" / " 变化" (recursively); else underscores as blanks.
 */
export function columnLabel(key: string): string {
  if (hasLabel(key)) return COLUMN_LABELS[key];
  if (key.endsWith(PREV_SUFFIX)) return `${columnLabel(key.slice(0, -PREV_SUFFIX.length))} 上期`;
  if (key.endsWith(DELTA_SUFFIX)) return `${columnLabel(key.slice(0, -DELTA_SUFFIX.length))} 变化`;
  return key.replaceAll('_', ' ');
}

export const STATUS_LABELS: Readonly<Record<string, string>> = {
  requested: '待处理',
  approved: '已通过',
  paid: '已付款',
  rejected: '已拒绝',
  cancelled: '已取消',
  active: '有效',
  revoked: '已停用',
  expired: '已过期',
  pending: '待处理',
  failed: '失败',
  success: '成功',
  enabled: '已启用',
  disabled: '已停用',
  draft: '草稿',
  paused: '已暂停',
  changes_requested: '需修改',
  linked: '已关联',
  pending_approval: '待审批',
  succeeded: '成功',
};

export type ChipColor = 'default' | 'primary' | 'secondary' | 'success' | 'warning' | 'danger';

/**
 * Text classes for a flat chip of each colour: the library's own flat text is
 * the mid shade, which reads too faintly on its tinted background in the light
 * theme; a deeper shade keeps the contrast (the dark theme's scale is reversed,
 * so the same step stays light there).
 */
export const FLAT_CHIP_TEXT: Readonly<Record<ChipColor, string>> = {
  default: 'text-default-700',
  primary: 'text-primary-700',
  secondary: 'text-secondary-700',
  success: 'text-success-700',
  warning: 'text-warning-700',
  danger: 'text-danger-700',
};

const STATUS_COLORS: Readonly<Record<string, ChipColor>> = {
  paid: 'success',
  active: 'success',
  approved: 'success',
  rejected: 'danger',
  failed: 'danger',
  revoked: 'danger',
  requested: 'warning',
  pending: 'warning',
  expired: 'warning',
  linked: 'success',
  pending_approval: 'warning',
};

/** A record state as a chip label; unknown states are shown as they are ("--" when missing). */
export function statusLabel(state: unknown): string {
  if (typeof state === 'string' && Object.prototype.hasOwnProperty.call(STATUS_LABELS, state)) return STATUS_LABELS[state];
  return formatValue(state);
}

export function statusColor(state: unknown): ChipColor {
  if (typeof state === 'string' && Object.prototype.hasOwnProperty.call(STATUS_COLORS, state)) return STATUS_COLORS[state];
  return 'default';
}

export function enabledLabel(enabled: boolean): string {
  return enabled ? '已启用' : '已停用';
}
