/**
 * The monetization API client: every request a page makes to the backend goes
 * through one of its operations. The operations are grouped by area, one
 * module each; every answer comes back with camelCase members (see casing.ts),
 * and a failed request rejects with a `MonetizationApiError`.
 */
import { advertiserOperations } from './advertiser';
import { alertOperations } from './alerts';
import { auditOperations } from './audit';
import { financeOperations } from './finance';
import { createHttp, type MonetizationApiOptions } from './http';
import { mediationOperations } from './mediation';
import { openApiOperations } from './openApi';
import { reportOperations } from './reports';
import { searchOperations } from './search';
import { supplyOperations } from './supply';
import { yieldOperations } from './yield';

export {
  chooseErrorMessage,
  MonetizationApiError,
  withLimit,
  withQuery,
  type FetchLike,
  type ListOptions,
  type MonetizationApiOptions,
  type TokenGetter,
} from './http';
export { camelCaseKeys, recordList, type CasingRules, type LooseRecord } from './casing';
export { readCampaigns } from './advertiser';
export { reportResponse } from './reports';
export type * from './advertiser';
export type * from './alerts';
export type * from './audit';
export type * from './finance';
export type * from './mediation';
export type * from './openApi';
export type * from './reports';
export { createSearchClient, searchHits, SEARCH_KINDS, type SearchClient, type SearchHit, type SearchKind } from './search';
export type * from './supply';
export type * from './yield';

export function createMonetizationApi(options: MonetizationApiOptions) {
  const http = createHttp(options);
  return {
    ...supplyOperations(http),
    ...reportOperations(http),
    ...financeOperations(http),
    ...yieldOperations(http),
    ...mediationOperations(http),
    ...advertiserOperations(http),
    ...openApiOperations(http),
    ...alertOperations(http),
    ...auditOperations(http),
    ...searchOperations(http),
  };
}

export type MonetizationApi = ReturnType<typeof createMonetizationApi>;
