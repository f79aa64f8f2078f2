/** Media apps as the page lists them, the create check, inventory labels and the store-app install link. */
import { checkedExternalUrl } from '../../../frame/kit/openExternalUrl';
import { recordsOf } from '../networks/networkModel';

export interface MediaAppRecord {
  id: string;
  name: string;
  platform: string;
  appKey?: string;
  adSpaceCount: number;
  status: string | undefined;
  allowedOrigins: string[];
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function normalizeMediaApps(response: unknown): MediaAppRecord[] {
  return recordsOf(response).map((record, position) => {
    const app: MediaAppRecord = {
      id: text(record.id) || `app-${position + 1}`,
      name: text(record.name) || '--',
      platform: text(record.platform) || '--',
      adSpaceCount: typeof record.adSpaceCount === 'number' && Number.isFinite(record.adSpaceCount) ? record.adSpaceCount : 0,
      status: typeof record.status === 'string' ? record.status : undefined,
      allowedOrigins: Array.isArray(record.allowedOrigins)
        ? record.allowedOrigins.filter((origin): origin is string => typeof origin === 'string')
        : [],
    };
    const key = text(record.appKey).trim();
    if (key !== '') app.appKey = key;
    return app;
  });
}

const INVENTORY_STATUS_LABELS: Readonly<Record<string, string>> = {
  enabled: '已启用',
  disabled: '已停用',
  approved: '已通过',
  pending: '待审核',
  rejected: '已驳回',
};

/** Status of an app or ad space; unknown states are shown as they are, a missing one as "未设置". */
export function inventoryStatusLabel(status: string | undefined | null): string {
  if (status === undefined || status === null) return '未设置';
  return Object.prototype.hasOwnProperty.call(INVENTORY_STATUS_LABELS, status) ? INVENTORY_STATUS_LABELS[status] : status;
}

/** Only an enabled app is in service; every other state still needs attention. */
export function inventoryStatusColor(status: string | undefined | null): 'success' | 'warning' {
  return status === 'enabled' ? 'success' : 'warning';
}

/** The first characters of a key followed by an ellipsis (the copy button copies the whole key). */
export function keyPreview(key: string, length: number): string {
  return `${key.slice(0, length)}…`;
}

export type MediaAppCheck = { ok: true; body: { name: string; platform: 'android'; packageName: string; status: 'pending' } } | { ok: false; message: string };

export function validateMediaApp(name: string | undefined, packageName: string | undefined): MediaAppCheck {
  if (!name || name.trim() === '') return { ok: false, message: '应用名称不能为空' };
  if (!packageName || packageName.trim() === '') return { ok: false, message: 'Android 应用必须填写包名' };
  return { ok: true, body: { name: name.trim(), platform: 'android', packageName: packageName.trim(), status: 'pending' } };
}

// ---- store app ----

export type StorePlatform = 'shopify' | 'shoplazza';
export const SAMPLE_STORE_DOMAIN = 'demo-store.myshopify.com';
export const INSTALL_LINK_FAILED = '获取安装链接失败';

/**
 * The address to open from an install-link answer: only an absolute https
 * address, so a tampered or mistaken answer can never open a script or plain
 * http page. Anything else gives null.
 */
export function installAddress(answer: unknown): string | null {
  const url = answer !== null && typeof answer === 'object' ? (answer as { url?: unknown }).url : undefined;
  return checkedExternalUrl(url);
}

export interface MediaAppFilter {
  name: string;
  platform: string;
  status: string;
}

export const NO_MEDIA_APP_FILTER: MediaAppFilter = { name: '', platform: '', status: '' };

/** The apps that match every filter that is set; the name matches case-insensitively anywhere. */
export function filterMediaApps(apps: readonly MediaAppRecord[], filter: MediaAppFilter): MediaAppRecord[] {
  const name = filter.name.trim().toLowerCase();
  return apps.filter(
    (app) =>
      (name === '' || app.name.toLowerCase().includes(name)) &&
      (filter.platform === '' || app.platform === filter.platform) &&
      (filter.status === '' || app.status === filter.status),
  );
}
