/** Mediation: the rule of an ad unit and the ranking of networks for it. */
import { maybeRecord, recordList } from './casing';
import { withQuery, type Http } from './http';

export interface MediationRule {
  adUnitId?: string;
  enabledNetworks?: string[];
  /** Exact decimal text, or null for no floor. */
  floorEcpm?: string | null;
  updatedAt?: string;
  updatedBy?: string;
}

export interface MediationRuleBody {
  adUnitId: string;
  enabledNetworks: string[];
  floorEcpm: string | null;
}

export interface RankingFilter {
  adUnitId: string;
  country?: string;
  from: string;
  to: string;
}

export interface RankedNetwork {
  network?: string;
  ecpm?: string | number;
  fillRate?: string | number;
  score?: number;
  belowFloor?: boolean;
  requests?: number;
  impressions?: number;
}

export function mediationOperations(http: Http) {
  return {
    /** The unit's rule, or undefined when it has none yet. */
    getMediationRule: async (adUnitId: string) =>
      maybeRecord<MediationRule>(await http.get(withQuery('/monetization/mediation/rules', [['ad_unit_id', adUnitId]]))),
    saveMediationRule: async (body: MediationRuleBody) => maybeRecord<MediationRule>(await http.post('/monetization/mediation/rules', body)),
    rankMediationNetworks: async (filter: RankingFilter) =>
      recordList<RankedNetwork>(
        await http.get(
          withQuery('/monetization/mediation/ranking', [
            ['ad_unit_id', filter.adUnitId, true],
            ['country', filter.country],
            ['from', filter.from, true],
            ['to', filter.to, true],
          ]),
        ),
      ),
  };
}
