export { Cockpit, type CockpitProps } from './Cockpit';
export { CommandBar } from './CommandBar';
export { KpiCard } from './KpiCard';
export { DecisionRail } from './DecisionRail';
export { FlowTrack } from './FlowTrack';
export { FinancialSnapshot } from './FinancialSnapshot';
export { MixTable, MIX_EMPTY_TEXT } from './MixTable';
export { OpportunitiesPanel } from './OpportunitiesPanel';
