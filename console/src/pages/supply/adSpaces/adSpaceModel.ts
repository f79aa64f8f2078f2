/** The platform's own ad spaces inside media apps: records, labels and the create check. */
import type { CreateAdSpaceBody } from '../../../api/monetizationApi';
import { recordsOf } from '../networks/networkModel';

export interface AdSpaceRecord {
  id: string;
  name: string;
  adFormat: string;
  area: string | undefined;
  enabled: boolean;
  status: string | undefined;
  /** The media app the space belongs to, by id and (when the answer names it) by name. */
  appId?: string;
  appName?: string;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

export function normalizeAdSpaces(response: unknown): AdSpaceRecord[] {
  return recordsOf(response).map((record, position) => {
    const space: AdSpaceRecord = {
      id: text(record.id) || `ad-space-${position + 1}`,
      name: text(record.name) || '--',
      adFormat: text(record.adFormat) || '--',
      area: optionalText(record.area),
      enabled: record.enabled !== false,
      status: optionalText(record.status),
    };
    if (text(record.appId) !== '') space.appId = text(record.appId);
    if (text(record.appName).trim() !== '') space.appName = text(record.appName);
    return space;
  });
}

const AREA_LABELS: Readonly<Record<string, string>> = { overseas: '国外', domestic: '国内', global: '全球' };

export function areaLabel(area: string | undefined): string {
  if (area === undefined || area === null) return '未设置';
  return Object.prototype.hasOwnProperty.call(AREA_LABELS, area) ? AREA_LABELS[area] : area;
}

/** Every new ad space: a feed in all overseas countries, at most 20 times a day. */
export const AD_SPACE_DEFAULTS = { adFormat: 'feed', area: 'overseas', countries: ['ALL'], frequencyDaily: 20 } as const;

export type AdSpaceRequest = CreateAdSpaceBody;

export type AdSpaceCheck = { ok: true; body: AdSpaceRequest } | { ok: false; message: string };

/** Checks in order, stopping at the first failure: the app, the name, the countries. */
export function validateAdSpace(appId: string | undefined, name: string | undefined, countries: readonly string[] | undefined): AdSpaceCheck {
  if (!appId) return { ok: false, message: '请选择所属应用' };
  if (!name || name.trim() === '') return { ok: false, message: '广告位名称不能为空' };
  if (!countries || countries.length === 0) return { ok: false, message: '海外广告位至少选择一个国家或全部' };
  return {
    ok: true,
    body: {
      appId,
      name: name.trim(),
      adFormat: AD_SPACE_DEFAULTS.adFormat,
      area: AD_SPACE_DEFAULTS.area,
      countries: [...countries],
      frequencyDaily: AD_SPACE_DEFAULTS.frequencyDaily,
    },
  };
}

export interface AdSpaceFilter {
  name: string;
  adFormat: string;
  area: string;
  status: string;
}

export const NO_AD_SPACE_FILTER: AdSpaceFilter = { name: '', adFormat: '', area: '', status: '' };

/** The ad spaces that match every filter that is set; the name matches case-insensitively anywhere. */
export function filterAdSpaces(spaces: readonly AdSpaceRecord[], filter: AdSpaceFilter): AdSpaceRecord[] {
  const name = filter.name.trim().toLowerCase();
  return spaces.filter(
    (space) =>
      (name === '' || space.name.toLowerCase().includes(name)) &&
      (filter.adFormat === '' || space.adFormat === filter.adFormat) &&
      (filter.area === '' || space.area === filter.area) &&
      (filter.status === '' || space.status === filter.status),
  );
}
