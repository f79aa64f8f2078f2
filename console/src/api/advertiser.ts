/** Advertiser side: campaigns, ad groups, ads, creatives, prepaid balances, spend and direct fill. */
import { maybeRecord, oneRecord, recordList } from './casing';
import { enc, withLimit, withQuery, type Http, type ListOptions } from './http';

/** Campaign answers have carried both twins of the total spend; the snake_case one is the ledger's figure. */
const CAMPAIGN_RULES = { snakeFirst: ['totalSpend'] };

/** What a campaign is launched into (from draft or paused) or paused into (from active). */
export type CampaignStatusTarget = 'active' | 'paused';

export interface AdGroupFilter {
  campaignId?: string;
  limit?: number;
}

export interface DirectAdFilter {
  adGroupId?: string;
  limit?: number;
}

/** Money members are exact decimal texts. */
export interface Campaign {
  id?: string;
  name?: string;
  status?: string;
  advertiserId?: string;
  /** The advertiser's name, in list answers. */
  advertiserName?: string;
  bid?: string;
  dailyBudget?: string | null;
  totalBudget?: string | null;
  todaySpend?: string;
  totalSpend?: string;
  currency?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface CampaignBody {
  name: string;
  bid: string;
  status: string;
  dailyBudget?: string;
  totalBudget?: string;
}

export interface AdGroup {
  id?: string;
  name?: string;
  campaignId?: string;
  /** The campaign's name, in list answers. */
  campaignName?: string;
  bid?: string | null;
  status?: string;
  createdAt?: string;
}

export interface AdGroupBody {
  campaignId: string;
  name: string;
  bid?: string;
  status: string;
}

export interface DirectAd {
  id?: string;
  adGroupId?: string;
  /** The ad group's and its campaign's names, in list answers. */
  adGroupName?: string;
  campaignName?: string;
  creativeId?: string;
  landingUrl?: string;
  status?: string;
  createdAt?: string;
}

export interface DirectAdBody {
  adGroupId: string;
  creativeId: string;
  landingUrl: string;
  status: string;
}

export interface Creative {
  id?: string;
  type?: string;
  materialRef?: string;
  auditStatus?: string;
  advertiserId?: string;
  /** The advertiser's name, in list answers. */
  advertiserName?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface CreativeBody {
  type: string;
  materialRef: string;
  auditStatus?: string;
}

export interface AdvertiserBalance {
  advertiserId?: string;
  /** The advertiser's name, in list answers. */
  advertiserName?: string;
  currency?: string;
  availableAmount?: string;
  spentTotal?: string;
  updatedAt?: string;
}

export interface RechargeBody {
  amount: string;
  currency: string;
}

export interface Recharge {
  id?: string;
  status?: string;
  amount?: string;
  currency?: string;
  availableAmount?: string;
  createdAt?: string;
  /** "none" when the balance was credited without any payment being collected. */
  paymentChannel?: string;
  /** What happened, in words, for people reading the answer. */
  note?: string;
}

export interface SpendDeductionBody {
  campaignId: string;
  adGroupId: string;
  adId: string;
  spend: string;
  /** YYYY-MM-DD */
  date: string;
}

export interface SpendDeduction {
  id?: string;
  status?: string;
  campaign?: Campaign;
  balance?: AdvertiserBalance;
}

export interface DirectFillBody {
  adUnitId: string;
  country?: string;
  /** ISO time */
  ts: string;
  placementType?: string;
}

export interface DirectFill {
  status?: string;
  id?: string | null;
  adId?: string;
  adGroupId?: string;
  campaignId?: string;
  creativeId?: string;
  landingUrl?: string;
  bid?: string;
  currency?: string;
  adUnitId?: string;
  reason?: string;
}

/** A campaign list answer as records (the reader the client itself applies). */
export function readCampaigns(response: unknown): Campaign[] {
  return recordList<Campaign>(response, CAMPAIGN_RULES);
}

export function advertiserOperations(http: Http) {
  return {
    listCampaigns: async (options?: ListOptions) => readCampaigns(await http.get(withLimit('/monetization/dsp/campaigns', options))),
    createCampaign: async (body: CampaignBody) =>
      maybeRecord<Campaign>(await http.post('/monetization/dsp/campaigns', body), CAMPAIGN_RULES),
    /** Launches or pauses a campaign; the backend refuses any other move with 409. */
    setCampaignStatus: async (id: string, status: CampaignStatusTarget) =>
      oneRecord<Campaign>(await http.post(`/monetization/dsp/campaigns/${enc(id)}/status`, { status }), CAMPAIGN_RULES),
    listAdGroups: async (filter?: AdGroupFilter) =>
      recordList<AdGroup>(
        await http.get(withQuery('/monetization/dsp/ad-groups', [['campaign_id', filter?.campaignId], ['limit', filter?.limit]])),
      ),
    createAdGroup: async (body: AdGroupBody) => maybeRecord<AdGroup>(await http.post('/monetization/dsp/ad-groups', body)),
    listCreatives: async (options?: ListOptions) => recordList<Creative>(await http.get(withLimit('/monetization/dsp/creatives', options))),
    createCreative: async (body: CreativeBody) => maybeRecord<Creative>(await http.post('/monetization/dsp/creatives', body)),
    listDirectAds: async (filter?: DirectAdFilter) =>
      recordList<DirectAd>(
        await http.get(withQuery('/monetization/dsp/ads', [['ad_group_id', filter?.adGroupId], ['limit', filter?.limit]])),
      ),
    createAd: async (body: DirectAdBody) => maybeRecord<DirectAd>(await http.post('/monetization/dsp/ads', body)),
    submitCreativeReview: async (id: string) => maybeRecord<Creative>(await http.post(`/monetization/dsp/creatives/${enc(id)}/review`)),
    listAdvertiserBalances: async (options?: ListOptions) =>
      recordList<AdvertiserBalance>(await http.get(withLimit('/monetization/dsp/balances', options))),
    rechargeAdvertiser: async (body: RechargeBody) => maybeRecord<Recharge>(await http.post('/monetization/dsp/recharges', body)),
    deductDirectSpend: async (body: SpendDeductionBody) =>
      maybeRecord<SpendDeduction>(await http.post('/monetization/dsp/spend/deduct', body), CAMPAIGN_RULES),
    selectDirectFill: async (body: DirectFillBody) => oneRecord<DirectFill>(await http.post('/monetization/dsp/direct-fill', body)),
  };
}
