/**
 * Every page area's manifest. Each area lists its pages in `<area>/manifest.ts`,
 * one entry per page; the start-up code assembles them into the console's pages.
 */
import { advertiserPages } from './advertiser/manifest';
import { financePages } from './finance/manifest';
import { opsPages } from './ops/manifest';
import { supplyPages } from './supply/manifest';
import { yieldPages } from './yield/manifest';

export const PAGE_AREAS = { supply: supplyPages, yield: yieldPages, finance: financePages, advertiser: advertiserPages, ops: opsPages } as const;
