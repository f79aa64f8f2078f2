import type { CockpitModel } from '../cockpitModel';
import { CommandBar, type CockpitLens, type CockpitRange } from './CommandBar';
import { useState } from 'react';
import { DecisionRail } from './DecisionRail';
import { FinancialSnapshot } from './FinancialSnapshot';
import { FlowTrack } from './FlowTrack';
import { KpiCard } from './KpiCard';
import { MixTable } from './MixTable';
import { OpportunitiesPanel } from './OpportunitiesPanel';
import { RevenueTrend } from './RevenueTrend';
import type { ChangeMarker } from '../../../../api/monetizationApi';

export interface CockpitProps {
  model: CockpitModel;
  onRefresh?: () => void;
  range?: CockpitRange | null;
  onRange?: (range: CockpitRange | null) => void;
  /** Opens the entry behind a change marker on the revenue trend; absent where the audit trail is not the viewer's. */
  onOpenMarker?: (marker: ChangeMarker) => void;
}

// What each lens shows: yield is the money made and where; cash what is owed and paid; risk what needs action.
const SECTIONS: Record<CockpitLens, ReadonlySet<string>> = {
  overview: new Set(['kpis', 'trend', 'rail', 'flow', 'financial', 'mix', 'opportunities']),
  yield: new Set(['kpis', 'trend', 'flow', 'mix', 'opportunities']),
  cash: new Set(['kpis', 'rail', 'financial']),
  risk: new Set(['rail', 'opportunities']),
};

/**
 * Renders a cockpit model. The loading preview and the loaded page are both a
 * `Cockpit` in the same place, so tab selections and the decision rail's
 * drawer survive a reload.
 */
export function Cockpit({ model, onRefresh, range = null, onRange, onOpenMarker }: CockpitProps) {
  const [lens, setLens] = useState<CockpitLens>('overview');
  const shows = (section: string) => SECTIONS[lens].has(section);
  return (
    <div data-dashboard-role={model.command.roleLabel} data-dashboard-lens={lens} className="flex flex-col gap-4">
      <CommandBar command={model.command} queue={model.queue} onRefresh={onRefresh} range={range} onRange={onRange} lens={lens} onLens={setLens} />
      {shows('kpis') ? (
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-4 2xl:grid-cols-7">
          {model.kpis.map((kpi) => (
            <KpiCard key={kpi.label} kpi={kpi} />
          ))}
        </div>
      ) : null}
      {shows('trend') && model.trend && model.trend.dates.length > 0 ? <RevenueTrend trend={model.trend} onOpenMarker={onOpenMarker} /> : null}
      {shows('rail') || shows('flow') || shows('financial') ? (
        <div className={`grid grid-cols-1 gap-4 ${shows('rail') ? 'xl:grid-cols-[360px_minmax(0,1fr)]' : ''}`}>
          {shows('rail') ? <DecisionRail queue={model.queue} command={model.command} /> : null}
          <div data-dashboard-layout="flow-column" className="flex min-w-0 flex-col gap-4">
            {shows('flow') ? <FlowTrack flow={model.flow} /> : null}
            {shows('financial') ? <FinancialSnapshot entries={model.financial} /> : null}
          </div>
        </div>
      ) : null}
      {shows('mix') ? <MixTable mix={model.mix} /> : null}
      {shows('opportunities') ? <OpportunitiesPanel opportunities={model.opportunities} confidence={model.confidence} /> : null}
    </div>
  );
}
