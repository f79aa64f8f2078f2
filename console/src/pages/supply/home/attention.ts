/**
 * The number of items waiting for this view: the open items of the home
 * decision queue (the ones asking for action). The frame's banner shows it on
 * every page, so it is computed from the same figures the home cockpit's
 * queue reads, loaded without the cockpit's tables.
 */
import { buildCockpitModel, urgentCount } from './cockpitModel';
import { loadAttentionInputs, type HomeApi } from './homeData';

export async function loadAttentionCount(api: HomeApi, view: string): Promise<number> {
  return urgentCount(buildCockpitModel(await loadAttentionInputs(api, view)).queue);
}
