import { describe, expect, it } from 'vitest';
import { approverProblem, dryRunAdUnit, dryRunBody, dryRunSummary, expectedChange, isDecidable, keepBody, liftText, proposalReportQuery, runProposals } from './model';

const NOW = new Date('2026-12-12T12:00:00Z');

describe('requests', () => {
  it('asks the report by ad unit and network over the last 30 days', () => {
    expect(proposalReportQuery(NOW)).toEqual({
      groupByList: ['ad_unit_id', 'network'],
      metrics: ['fee_received', 'rate_fill', 'cpm'],
      dateRange: { from: '2026-11-12', to: '2026-12-12' },
      revenueBasis: 'estimated',
      limit: 20,
    });
  });

  it('builds the snake_case dry-run body for one unit', () => {
    expect(dryRunBody('unit_2', NOW)).toEqual({ ad_unit_ids: ['unit_2'], from: '2026-11-12', to: '2026-12-12', approver_employee_id: 'platform-approval', dry_run: true });
  });

  it.each([
    ['first row with a unit', [{ network: 'admob' }, { ad_unit_id: 'unit_3' }, { ad_unit_id: 'unit_1' }], 'unit_3'],
    ['no row with a unit', [{ network: 'admob' }], undefined],
    ['first unit empty', [{ ad_unit_id: ' ' }, { ad_unit_id: 'unit_1' }], undefined],
    ['a numeric unit is skipped', [{ ad_unit_id: 7 }, { ad_unit_id: 'unit_1' }], 'unit_1'],
  ])('dry-run unit: %s', (_, rows, unit) => {
    expect(dryRunAdUnit(rows)).toBe(unit);
  });
});

describe('display', () => {
  it.each([
    ['full result', { status: 'dry_run', created: 0, proposals: [{}, {}] }, '预演 · 0 个审批 · 2 条建议'],
    ['without proposals', { status: 'dry_run', created: 0 }, '预演 · 0 个审批 · 0 条建议'],
    ['a real run', { status: 'submitted', created: 1, proposals: [{}] }, '已提交审批 · 1 个审批 · 1 条建议'],
    ['not an object', 'odd', '-- · -- 个审批 · 0 条建议'],
  ])('dry-run card: %s', (_, result, text) => {
    expect(dryRunSummary(result)).toBe(text);
  });

  it.each([
    // percent points in, a signed change out
    [3.456, '+3.5 %'],
    [null, '--'],
    [undefined, '--'],
    [-1.5, '\u22121.5 %'],
    [0, '0.0 %'],
  ])('lift %s', (lift, text) => expect(liftText(lift)).toBe(text));

  it('decides only proposals pending approval', () => {
    expect(['pending_approval', 'approved', 'draft', undefined].map((status) => isDecidable({ status }))).toEqual([true, false, false, false]);
  });

  it('puts the expected revenue beside the current one', () => {
    const rows = [
      { ad_unit_id: 'unit_3', network: 'adsense', fee_received: 100 },
      { ad_unit_id: 'unit_3', network: 'admob', fee_received: 50 },
      { ad_unit_id: 'unit_1', network: 'admob', fee_received: 999 },
    ];
    expect(expectedChange({ adUnitId: 'unit_3', expectedLiftPct: 10 }, rows)).toEqual({ current: '$150.00', expected: '$165.00' });
    expect(expectedChange({ adUnitId: 'unit_9', expectedLiftPct: 10 }, rows)).toBeNull();
    expect(expectedChange({ adUnitId: 'unit_3' }, rows)).toBeNull();
  });
});

describe('keeping a dry run', () => {
  const proposal = { id: 'pp_a', adUnitId: 'unit_3', fromNetwork: 'admob', toNetwork: 'pangle', expectedLiftPct: 12.5, status: 'draft' };

  it.each<[string, unknown, unknown[]]>([
    ['the proposals sent', { status: 'dry_run', proposals: [proposal] }, [proposal]],
    ['entries that are no proposal are left out', { proposals: [proposal, null, 'x', [1]] }, [proposal]],
    ['no list', { status: 'dry_run' }, []],
    ['no object', 'odd', []],
  ])('run proposals: %s', (_, result, proposals) => {
    expect(runProposals(result)).toEqual(proposals);
  });

  it('runs the same input for real with the approver named', () => {
    const dry = dryRunBody('unit_2', NOW);
    expect(keepBody(dry, ' usr_finance ')).toEqual({ ...dry, approver_employee_id: 'usr_finance', dry_run: false });
    expect(dry.dry_run).toBe(true);
  });

  it.each([
    ['', '请填写审批人的员工 ID（即用户 ID）'],
    ['   ', '请填写审批人的员工 ID（即用户 ID）'],
    ['usr finance', '员工 ID 只能包含字母、数字和 _ . -，最多 64 个字符'],
    ['x'.repeat(65), '员工 ID 只能包含字母、数字和 _ . -，最多 64 个字符'],
    ['usr_finance', null],
    [' usr_finance ', null],
  ])('approver %j: %s', (text, problem) => {
    expect(approverProblem(text)).toBe(problem);
  });
});
