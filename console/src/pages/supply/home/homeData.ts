/**
 * What the home page loads for a view: the revenue reports the cockpit reads
 * plus either the payee finance lists or the advertiser lists, all requested
 * at once.
 *
 * The reports are shaped so that no figure stands on a cut list: totals come
 * from a report grouped by day (a range holds at most 367 days, well under
 * its limit), the low-fill count from one row per ad unit, and an agent's
 * merchants from one row per downstream merchant. Only the mix table shows
 * the top rows.
 */
import type { ChangeMarker, MonetizationApi, ReportQueryBody } from '../../../api/monetizationApi';
import { defaultDateRange, type DateRange } from '../../../frame/format';
import type { CockpitInputs } from './cockpitModel';

const SUPPLY_METRICS = ['fee_received', 'cpm', 'quantity_request', 'quantity_fill', 'quantity_show', 'quantity_click'];
const PLATFORM_METRICS = ['gross_revenue', 'fee_received', 'platform_margin', 'cpm', 'quantity_request', 'quantity_fill', 'quantity_show', 'quantity_click'];
// An agent is never sent the platform's margin; its own commission comes as a metric of its own.
const AGENT_METRICS = [...SUPPLY_METRICS, 'agent_commission'];
const FILL_METRICS = ['quantity_request', 'quantity_fill'];

/** Rows the mix table shows. */
export const MIX_LIMIT = 20;
/** The most rows the report service hands out in one answer. */
export const FULL_LIMIT = 5000;

function homeMetrics(view: string): string[] {
  if (view === 'platform') return [...PLATFORM_METRICS];
  if (view === 'agent') return [...AGENT_METRICS];
  return [...SUPPLY_METRICS];
}

function query(view: string, groupByList: string[], limit: number, metrics = homeMetrics(view), range?: DateRange): ReportQueryBody {
  return { groupByList, metrics, dateRange: range ?? defaultDateRange(), revenueBasis: 'estimated', limit };
}

/**
 * The home mix query; only the platform sees gross revenue and margin, only an
 * agent asks for its commission. An agent's mix lists its merchants, all of
 * them, since the same answer gives the count of active merchants.
 */
export function homeReportQuery(view: string, range?: DateRange): ReportQueryBody {
  if (view === 'agent') return query(view, ['downstream_merchant'], FULL_LIMIT, undefined, range);
  return query(view, ['network', 'ad_unit'], MIX_LIMIT, undefined, range);
}

/** The totals query: every day of the range, so that nothing is cut. */
export function homeTotalsQuery(view: string, range?: DateRange): ReportQueryBody {
  return query(view, ['date'], FULL_LIMIT, undefined, range);
}

/** One row per ad unit with its requests and fills, for the count of units below the target fill. */
export function homeUnitsQuery(view: string, range?: DateRange): ReportQueryBody {
  return query(view, ['ad_unit'], FULL_LIMIT, [...FILL_METRICS], range);
}

export type HomeApi = Pick<
  MonetizationApi,
  'queryReport' | 'listBalances' | 'listWithdrawals' | 'listAdvertiserBalances' | 'listCampaigns' | 'listChangeMarkers'
>;

const none = async (): Promise<never[]> => [];
const nothing = async (): Promise<undefined> => undefined;

/**
 * Runs the view's requests in parallel, the reports over `range` (the last 30
 * days when none is chosen). The first failure rejects with that request's
 * own error, which the data panel shows; the change markers are the
 * exception, see `loadMarkers`.
 */
export async function loadHomeData(api: HomeApi, view: string, range?: DateRange): Promise<CockpitInputs> {
  const advertiser = view === 'advertiser';
  const chosen = range ?? defaultDateRange();
  const [report, totals, units, balances, withdrawals, advertiserBalances, campaigns, markers] = await Promise.all([
    api.queryReport(homeReportQuery(view, chosen)),
    api.queryReport(homeTotalsQuery(view, chosen)),
    advertiser ? nothing() : api.queryReport(homeUnitsQuery(view, chosen)),
    advertiser ? none() : api.listBalances({ limit: 10 }),
    advertiser ? none() : api.listWithdrawals({ limit: 20 }),
    advertiser ? api.listAdvertiserBalances({ limit: 10 }) : none(),
    advertiser ? api.listCampaigns({ limit: 20 }) : none(),
    // The advertiser's cockpit draws no revenue trend to put them on.
    advertiser ? none() : loadMarkers(api, chosen),
  ]);
  return { view, report, totals, units, balances, withdrawals, advertiserBalances, campaigns, markers };
}

/**
 * The change markers of the range. They only annotate the revenue trend: a
 * failed load (or an answer that is no list) leaves the cockpit whole, without
 * markers.
 */
function loadMarkers(api: HomeApi, range: DateRange): Promise<ChangeMarker[]> {
  return Promise.resolve()
    .then(() => api.listChangeMarkers(range.from, range.to))
    .then((markers) => (Array.isArray(markers) ? markers : []))
    .catch((): ChangeMarker[] => []);
}

/**
 * What the banner's count needs: the figures the decision queue reads (totals,
 * withdrawals, wallet, campaigns), without the mix and per-unit reports.
 */
export async function loadAttentionInputs(api: HomeApi, view: string): Promise<CockpitInputs> {
  const advertiser = view === 'advertiser';
  const [totals, withdrawals, advertiserBalances, campaigns] = await Promise.all([
    api.queryReport(homeTotalsQuery(view)),
    advertiser ? none() : api.listWithdrawals({ limit: 20 }),
    advertiser ? api.listAdvertiserBalances({ limit: 10 }) : none(),
    advertiser ? api.listCampaigns({ limit: 20 }) : none(),
  ]);
  return { view, report: null, totals, units: null, balances: [], withdrawals, advertiserBalances, campaigns };
}
