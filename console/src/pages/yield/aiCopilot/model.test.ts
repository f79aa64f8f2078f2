import { describe, expect, it } from 'vitest';
import { COPILOT_CAPABILITIES, confirmationColor, copilotMetrics } from './model';

describe('copilot board', () => {
  it('lists five capabilities, review and approval marked as warnings', () => {
    expect(COPILOT_CAPABILITIES.map((c) => [c.key, confirmationColor(c.confirmation)])).toEqual([
      ['mon.revenue.explain', 'success'],
      ['mon.payout.forecast', 'success'],
      ['mon.network.recommend', 'warning'],
      ['mon.anomaly.detect', 'success'],
      ['mon.placement.optimize', 'warning'],
    ]);
  });

  it('counts the data available now', () => {
    expect(copilotMetrics({ reportRows: 20, withdrawals: 3, alertRules: 0 }).map((m) => m.value)).toEqual(['5', '20', '3', '0', '需确认']);
  });
});
