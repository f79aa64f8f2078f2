/** Ad units at external networks: the records as listed and the create check. */
import { recordsOf } from '../networks/networkModel';

export const AD_FORMATS = ['banner', 'feed', 'interstitial', 'rewarded', 'splash'] as const;
export const SYSTEMS = ['web', 'android', 'ios'] as const;
export type AdFormat = (typeof AD_FORMATS)[number];
export type TypeOs = (typeof SYSTEMS)[number];

export interface AdUnitRecord {
  id: string;
  name: string;
  network: string;
  adFormat: string;
  typeOs: string;
  auditStatus: string | undefined;
  enabled: boolean;
  /** The owning enterprise, by id and (when the answer names it) by name. */
  enterpriseId?: string;
  enterpriseName?: string;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function normalizeAdUnits(response: unknown): AdUnitRecord[] {
  return recordsOf(response).map((record, position) => {
    const unit: AdUnitRecord = {
      id: text(record.id) || `ad-unit-${position + 1}`,
      name: text(record.name) || '--',
      network: text(record.network) || '--',
      adFormat: text(record.adFormat) || '--',
      typeOs: text(record.typeOs) || '--',
      auditStatus: typeof record.auditStatus === 'string' ? record.auditStatus : undefined,
      // a missing flag counts as enabled
      enabled: record.enabled !== false,
    };
    if (text(record.enterpriseId) !== '') unit.enterpriseId = text(record.enterpriseId);
    if (text(record.enterpriseName).trim() !== '') unit.enterpriseName = text(record.enterpriseName);
    return unit;
  });
}

export const MAX_LISTED_AD_UNITS = 12;

export interface AdUnitRequest {
  accountId: string;
  network: string;
  name: string;
  adFormat: AdFormat;
  typeOs: TypeOs;
  appBundle?: string;
  siteDomain?: string;
  siteId?: string;
  serverVerify?: boolean;
  rewardCount?: number;
}

/** What the form gives: the request's fields, blanks included (they are trimmed and dropped here). */
export type AdUnitInputs = AdUnitRequest;

export type AdUnitErrors = Partial<Record<'accountId' | 'name', string>>;
export type AdUnitCheck = { ok: true; body: AdUnitRequest } | { ok: false; errors: AdUnitErrors };

function trimmedOrNothing(value: string | undefined): string | undefined {
  const trimmed = (value ?? '').trim();
  return trimmed === '' ? undefined : trimmed;
}

/** The create request, or the errors by field. Rewarded units carry server verification and a reward count. */
export function validateAdUnit(inputs: AdUnitInputs): AdUnitCheck {
  const errors: AdUnitErrors = {};
  if (inputs.accountId.trim() === '') errors.accountId = '请选择账户';
  if (inputs.name.trim() === '') errors.name = '请填写名称';
  if (Object.keys(errors).length > 0) return { ok: false, errors };
  const body: AdUnitRequest = {
    accountId: inputs.accountId.trim(),
    network: inputs.network,
    name: inputs.name.trim(),
    adFormat: inputs.adFormat,
    typeOs: inputs.typeOs,
  };
  const appBundle = trimmedOrNothing(inputs.appBundle);
  const siteDomain = trimmedOrNothing(inputs.siteDomain);
  const siteId = trimmedOrNothing(inputs.siteId);
  if (appBundle !== undefined) body.appBundle = appBundle;
  if (siteDomain !== undefined) body.siteDomain = siteDomain;
  if (siteId !== undefined) body.siteId = siteId;
  if (inputs.adFormat === 'rewarded') {
    body.serverVerify = inputs.serverVerify ?? true;
    body.rewardCount = inputs.rewardCount ?? 1;
  }
  return { ok: true, body };
}
