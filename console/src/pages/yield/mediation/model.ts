/**
 * The mediation page as pure rules: which ad unit a load asks for, the saved
 * rule and ranking as read from the backend, and the rule form's check.
 */
import { defaultDateRange, splitListText, toNumber } from '../../../frame/format';
import type { MediationRule, MediationRuleBody, RankedNetwork } from '../../../api';
import type { FormCheck } from '../../../frame/format';

export const DEFAULT_AD_UNIT = 'unit_1';
export const RANKING_COUNTRY = 'US';
export const INITIAL_NETWORKS_TEXT = 'admob, adsense';

/** The typed unit, or unit_1 when nothing is typed (blanks are kept, and refused on save). */
export function effectiveAdUnitId(adUnitText: string): string {
  return adUnitText === '' ? DEFAULT_AD_UNIT : adUnitText;
}

/** The ranking request of one load: the unit, the US, the last 30 days as of now. */
export function rankingFilter(adUnitText: string, now: Date = new Date()) {
  return { adUnitId: effectiveAdUnitId(adUnitText), country: RANKING_COUNTRY, ...defaultDateRange(30, now) };
}

export interface SavedRule {
  enabledNetworks: string[];
  floorEcpm: string | null;
  updatedAt: string | null;
}

const present = (value: unknown) => value !== undefined && value !== null;
const nonBlank = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

/** The first member that is present (neither missing nor null), whatever it holds. */
function firstPresent(record: Record<string, unknown>, keys: readonly string[]): unknown {
  for (const key of keys) if (present(record[key])) return record[key];
  return undefined;
}

/** The saved rule of the unit, or null when the unit has none. */
export function normalizeMediationRule(rule: MediationRule | null | undefined): SavedRule | null {
  if (!rule) return null;
  const r = rule as Record<string, unknown>;
  const metadata = (r.metadata ?? {}) as Record<string, unknown>;
  const updated = [r.updatedAt, metadata.updatedAt].find(present);
  return {
    enabledNetworks: Array.isArray(r.enabledNetworks) ? r.enabledNetworks.filter(nonBlank) : [],
    floorEcpm: nonBlank(r.floorEcpm) ? r.floorEcpm : null,
    updatedAt: nonBlank(updated) ? updated : null,
  };
}

export interface RankingRow {
  network: string;
  ecpm: string;
  fillRate: string;
  score: number;
}

/** One row per ranking entry, in the order received; a first present value that is no text reads "--". */
export function normalizeMediationRanking(ranking: readonly RankedNetwork[]): RankingRow[] {
  return ranking.map((entry, index) => {
    const r = entry as Record<string, unknown>;
    const ecpm = firstPresent(r, ['ecpm', 'cpm', 'estimatedEcpm']);
    // The client hands every member over in camelCase, so a `rate_fill` arrives as `rateFill`.
    const fill = firstPresent(r, ['fillRate', 'rateFill']);
    return {
      network: nonBlank(r.network) ? r.network : `network-${index + 1}`,
      ecpm: nonBlank(ecpm) ? ecpm : '--',
      fillRate: nonBlank(fill) ? fill : '--',
      score: toNumber(r.score),
    };
  });
}

export type FloorCheck = { ok: true; floor: string | null } | { ok: false };

/** Blank is no floor; otherwise the trimmed text of a finite number of at least 0. */
export function parseFloor(floorText: string): FloorCheck {
  const floor = floorText.trim();
  if (floor === '') return { ok: true, floor: null };
  const value = Number(floor);
  return Number.isFinite(value) && value >= 0 ? { ok: true, floor } : { ok: false };
}

export interface MediationForm {
  adUnitText: string;
  networksText: string;
  floorText: string;
}

export function validateMediationRuleForm(form: MediationForm): FormCheck<MediationRuleBody> {
  const adUnitId = effectiveAdUnitId(form.adUnitText).trim();
  const enabledNetworks = splitListText(form.networksText);
  const floor = parseFloor(form.floorText);
  const messages: string[] = [];
  if (adUnitId === '') messages.push('请填写广告位');
  if (enabledNetworks.length === 0) messages.push('请至少填写一个广告源');
  if (!floor.ok) messages.push('最低 eCPM 必须是不小于 0 的数字');
  if (messages.length || !floor.ok) return { ok: false, messages };
  return { ok: true, body: { adUnitId, enabledNetworks, floorEcpm: floor.floor } };
}
