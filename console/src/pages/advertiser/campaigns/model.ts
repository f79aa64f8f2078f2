/**
 * The campaign launch desk as pure rules: the chained form, the records of
 * the three lists, the live control strip, the metrics, the request bodies
 * with their checks, and what a create answer feeds into the next form.
 */
import { formatCount, formatMoney, formatValue, toNumber, type ControlItem, type Tone, type FormCheck } from '../../../frame/format';
import type { MetricItem } from '../../../frame/kit';
import type { AdGroup, AdGroupBody, Campaign, CampaignBody, DirectAd, DirectAdBody, DirectFillBody, SpendDeductionBody } from '../../../api';
import { asRecord } from '../../shared/records';
import { checkPositiveDecimal } from '../formCheck';

export interface CampaignForm {
  campaignName: string;
  campaignBid: string;
  dailyBudget: string;
  totalBudget: string;
  campaignId: string;
  adGroupName: string;
  adGroupBid: string;
  adGroupId: string;
  creativeId: string;
  landingUrl: string;
  adId: string;
  spend: string;
  adUnit: string;
}

export const INITIAL_CAMPAIGN_FORM: CampaignForm = {
  campaignName: '',
  campaignBid: '1.00',
  dailyBudget: '',
  totalBudget: '',
  campaignId: '',
  adGroupName: '',
  adGroupBid: '',
  adGroupId: '',
  creativeId: '',
  landingUrl: '',
  adId: '',
  spend: '0.50',
  adUnit: '',
};

export const DEFAULT_AD_UNIT = 'unit_1';
export const LIST_LIMIT = 20;
export const ROWS_SHOWN = 12;

// ---- records ----

export interface CampaignData {
  campaigns: Campaign[];
  adGroups: AdGroup[];
  ads: DirectAd[];
}

/** The three list filters, read from the form as it is when the load starts. */
export function listFilters(form: Pick<CampaignForm, 'campaignId' | 'adGroupId'>) {
  return {
    campaigns: { limit: LIST_LIMIT },
    adGroups: form.campaignId ? { campaignId: form.campaignId, limit: LIST_LIMIT } : { limit: LIST_LIMIT },
    ads: form.adGroupId ? { adGroupId: form.adGroupId, limit: LIST_LIMIT } : { limit: LIST_LIMIT },
  };
}

// ---- strips ----

export function campaignControls(form: CampaignForm): ControlItem[] {
  const linked = form.campaignId.trim() !== '';
  const budgeted = form.dailyBudget.trim() !== '' || form.totalBudget.trim() !== '';
  const content = form.adGroupId.trim() !== '' || form.creativeId.trim() !== '';
  return [
    {
      title: '上线检查',
      status: linked ? '已关联' : '草稿',
      tone: linked ? 'good' : 'warning',
      description: '创建活动、设置投放组、绑定素材，并在消耗前预览可投放状态。',
    },
    {
      title: '预算保护',
      status: budgeted ? '已设置' : '未设置',
      tone: budgeted ? 'good' : 'neutral',
      description: '活动开始投放前，先确认每日预算和总预算。',
    },
    {
      title: '投放内容',
      status: content ? '处理中' : '待补充',
      tone: content ? 'warning' : 'neutral',
      description: '投放组、素材、广告和预览结果放在同一条上线流程里。',
    },
  ];
}

export function campaignMetrics({ campaigns, adGroups, ads }: CampaignData): MetricItem[] {
  const active = campaigns.filter((c) => c.status === 'active').length;
  const sum = (pickValue: (c: Campaign) => unknown) => campaigns.reduce((total, c) => total + toNumber(pickValue(c)), 0);
  const tone: Tone = active > 0 ? 'good' : 'neutral';
  return [
    { label: '广告活动', value: formatCount(campaigns.length), hint: `${formatCount(active)} 个投放中`, tone },
    { label: '每日预算', value: formatMoney(sum((c) => c.dailyBudget), listCurrency(campaigns)), hint: '已设置上限' },
    { label: '累计消耗', value: formatMoney(sum((c) => c.totalSpend), listCurrency(campaigns)), hint: '直接投放消耗' },
    { label: '投放组', value: formatCount(adGroups.length), hint: '定向设置' },
    { label: '广告', value: formatCount(ads.length), hint: '可投放素材' },
  ];
}

/** The currency the campaigns are priced in (they share one); USD when none says. */
export function listCurrency(campaigns: readonly Campaign[]): string {
  return campaigns.find((c) => typeof c.currency === 'string' && c.currency !== '')?.currency ?? 'USD';
}

export function campaignChipColor(status: unknown): 'success' | 'warning' | 'default' {
  if (status === 'active') return 'success';
  if (status === 'paused') return 'warning';
  return 'default';
}

/** The launch switch of a campaign row: go live from draft or paused, pause when live. */
export function launchAction(status: unknown): { label: '上线' | '暂停'; target: 'active' | 'paused' } | null {
  if (status === 'draft' || status === 'paused') return { label: '上线', target: 'active' };
  if (status === 'active') return { label: '暂停', target: 'paused' };
  return null;
}

// ---- checks and bodies ----

const blank = (text: string) => text.trim() === '';
const positiveNumber = (text: string) => {
  const n = Number(text);
  return text.trim() !== '' && Number.isFinite(n) && n > 0;
};

export function validateCampaignForm(form: Pick<CampaignForm, 'campaignName' | 'campaignBid' | 'dailyBudget' | 'totalBudget'>): FormCheck<CampaignBody> {
  const name = form.campaignName === '' ? '新广告活动' : form.campaignName;
  const messages: string[] = [];
  if (blank(name)) messages.push('Name is required');
  if (!positiveNumber(form.campaignBid)) messages.push('Bid must be positive');
  if (messages.length) return { ok: false, messages };
  const body: CampaignBody = { name: name.trim(), bid: form.campaignBid.trim(), status: 'draft' };
  if (!blank(form.dailyBudget)) body.dailyBudget = form.dailyBudget.trim();
  if (!blank(form.totalBudget)) body.totalBudget = form.totalBudget.trim();
  return { ok: true, body };
}

export function validateAdGroupForm(form: Pick<CampaignForm, 'campaignId' | 'adGroupName' | 'adGroupBid'>): FormCheck<AdGroupBody> {
  const name = form.adGroupName === '' ? '默认投放组' : form.adGroupName;
  const messages: string[] = [];
  if (blank(form.campaignId)) messages.push('Campaign is required');
  if (blank(name)) messages.push('Name is required');
  if (!blank(form.adGroupBid) && !positiveNumber(form.adGroupBid)) messages.push('Bid must be positive');
  if (messages.length) return { ok: false, messages };
  const body: AdGroupBody = { campaignId: form.campaignId.trim(), name: name.trim(), status: 'active' };
  if (!blank(form.adGroupBid)) body.bid = form.adGroupBid.trim();
  return { ok: true, body };
}

export function validateAdForm(form: Pick<CampaignForm, 'adGroupId' | 'creativeId' | 'landingUrl'>): FormCheck<DirectAdBody> {
  const messages: string[] = [];
  if (blank(form.adGroupId)) messages.push('Ad group is required');
  if (blank(form.creativeId)) messages.push('Creative is required');
  const url = form.landingUrl.trim();
  if (!url.startsWith('http://') && !url.startsWith('https://')) messages.push('Landing URL must start with http:// or https://');
  if (messages.length) return { ok: false, messages };
  return { ok: true, body: { adGroupId: form.adGroupId.trim(), creativeId: form.creativeId.trim(), landingUrl: url, status: 'active' } };
}

/** Today's calendar date in UTC, YYYY-MM-DD. */
export function utcDate(now: Date): string {
  return now.toISOString().slice(0, 10);
}

/**
 * The ids go out as typed; the amount is trimmed before the check and the
 * request, since the backend refuses an amount with blanks around it.
 */
export function validateSpendDeduction(
  form: Pick<CampaignForm, 'campaignId' | 'adGroupId' | 'adId' | 'spend'>,
  date: string,
): FormCheck<SpendDeductionBody> {
  const spend = form.spend.trim();
  const messages: string[] = [];
  if (blank(form.campaignId)) messages.push('Campaign is required');
  if (blank(form.adGroupId)) messages.push('Ad group is required');
  if (blank(form.adId)) messages.push('Ad is required');
  const amount = checkPositiveDecimal(spend, 'Spend must be positive', 'Spend may have at most 6 decimals');
  if (amount) messages.push(amount);
  if (blank(date)) messages.push('Date is required');
  if (messages.length) return { ok: false, messages };
  return { ok: true, body: { campaignId: form.campaignId, adGroupId: form.adGroupId, adId: form.adId, spend, date } };
}

export function validateDirectFillCheck(adUnitText: string, ts: string): FormCheck<DirectFillBody> {
  const adUnitId = (adUnitText === '' ? DEFAULT_AD_UNIT : adUnitText).trim();
  const messages: string[] = [];
  if (adUnitId === '') messages.push('Ad unit is required');
  if (blank(ts)) messages.push('Timestamp is required');
  if (messages.length) return { ok: false, messages };
  return { ok: true, body: { adUnitId, country: 'US', ts } };
}

// ---- chained ids and results ----

export type CreateKind = 'campaign' | 'adGroup' | 'ad';

/** The id of a create answer feeds the next form: a campaign's into the campaign ID, an ad group's into the ad group ID. */
export function chainCreatedId(form: CampaignForm, kind: CreateKind, response: unknown): CampaignForm {
  const id = asRecord(response).id;
  if (id === undefined || id === null || id === '') return form;
  if (kind === 'campaign') return { ...form, campaignId: String(id) };
  if (kind === 'adGroup') return { ...form, adGroupId: String(id) };
  return form;
}

/** The answer of a direct-fill check as a record (anything else is wrapped under `result`). */
export function directFillResult(response: unknown): Record<string, unknown> {
  return response !== null && typeof response === 'object' && !Array.isArray(response)
    ? (response as Record<string, unknown>)
    : { result: response };
}

const FILL_LABELS: Readonly<Record<string, string>> = { filled: '可投放', no_fill: '无可投放广告' };

/** The answer's state in words; a state without a word is shown as it came. */
export function directFillLabel(result: Record<string, unknown>): string {
  const status = result.status;
  if (typeof status === 'string' && Object.prototype.hasOwnProperty.call(FILL_LABELS, status)) return FILL_LABELS[status];
  for (const value of [status, result.id]) {
    if (value !== undefined && value !== null && value !== '') return formatValue(value);
  }
  return '已选择';
}
