import type { CockpitModel } from '../cockpitModel';
import { CommandBar } from './CommandBar';
import { DecisionRail } from './DecisionRail';
import { FinancialSnapshot } from './FinancialSnapshot';
import { FlowTrack } from './FlowTrack';
import { KpiCard } from './KpiCard';
import { MixTable } from './MixTable';
import { OpportunitiesPanel } from './OpportunitiesPanel';

export interface CockpitProps {
  model: CockpitModel;
  onRefresh?: () => void;
}

/**
 * Renders a cockpit model. The loading preview and the loaded page are both a
 * `Cockpit` in the same place, so tab selections and the decision rail's
 * drawer survive a reload.
 */
export function Cockpit({ model, onRefresh }: CockpitProps) {
  return (
    <div data-dashboard-role={model.command.roleLabel} className="flex flex-col gap-4">
      <CommandBar command={model.command} queue={model.queue} onRefresh={onRefresh} />
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-4 2xl:grid-cols-7">
        {model.kpis.map((kpi) => (
          <KpiCard key={kpi.label} kpi={kpi} />
        ))}
      </div>
      <div className="grid grid-cols-1 gap-4 xl:grid-cols-[360px_minmax(0,1fr)]">
        <DecisionRail queue={model.queue} command={model.command} />
        <div data-dashboard-layout="flow-column" className="flex min-w-0 flex-col gap-4">
          <FlowTrack flow={model.flow} />
          <FinancialSnapshot entries={model.financial} />
        </div>
      </div>
      <MixTable mix={model.mix} />
      <OpportunitiesPanel opportunities={model.opportunities} confidence={model.confidence} />
    </div>
  );
}
