/**
 * What the home page loads for a view: one revenue report plus either the
 * payee finance lists or the advertiser lists, all requested at once.
 */
import type { MonetizationApi, ReportQueryBody } from '../../../api/monetizationApi';
import { defaultDateRange } from '../../../frame/format';
import type { CockpitInputs } from './cockpitModel';

const SUPPLY_METRICS = ['fee_received', 'cpm', 'quantity_request', 'quantity_fill', 'quantity_show', 'quantity_click'];
const PLATFORM_METRICS = ['gross_revenue', 'fee_received', 'platform_margin', 'cpm', 'quantity_request', 'quantity_fill', 'quantity_show', 'quantity_click'];
// An agent is never sent the platform's margin; its own commission comes as a metric of its own.
const AGENT_METRICS = [...SUPPLY_METRICS, 'agent_commission'];

function homeMetrics(view: string): string[] {
  if (view === 'platform') return [...PLATFORM_METRICS];
  if (view === 'agent') return [...AGENT_METRICS];
  return [...SUPPLY_METRICS];
}

/** The home report query; only the platform sees gross revenue and margin, only an agent asks for its commission. */
export function homeReportQuery(view: string): ReportQueryBody {
  return {
    groupByList: ['network', 'ad_unit'],
    metrics: homeMetrics(view),
    dateRange: defaultDateRange(),
    revenueBasis: 'estimated',
    limit: 20,
  };
}

export type HomeApi = Pick<
  MonetizationApi,
  'queryReport' | 'listBalances' | 'listWithdrawals' | 'listAdvertiserBalances' | 'listCampaigns'
>;

const none = async (): Promise<never[]> => [];

/**
 * Runs the view's requests in parallel. The first failure rejects with that
 * request's own error, which the data panel shows.
 */
export async function loadHomeData(api: HomeApi, view: string): Promise<CockpitInputs> {
  const advertiser = view === 'advertiser';
  const [report, balances, withdrawals, advertiserBalances, campaigns] = await Promise.all([
    api.queryReport(homeReportQuery(view)),
    advertiser ? none() : api.listBalances({ limit: 10 }),
    advertiser ? none() : api.listWithdrawals({ limit: 20 }),
    advertiser ? api.listAdvertiserBalances({ limit: 10 }) : none(),
    advertiser ? api.listCampaigns({ limit: 20 }) : none(),
  ]);
  return { view, report, balances, withdrawals, advertiserBalances, campaigns };
}
