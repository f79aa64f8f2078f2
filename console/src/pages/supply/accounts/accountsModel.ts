/**
 * The network accounts page's rules: the onboarding track, the link form's
 * schema and checks, and the account records as the list shows them.
 */
import { defaultDateRange } from '../../../frame/format';
import { recordsOf, type CredentialField, type NetworkRecord } from '../networks/networkModel';

// ---- onboarding ----

export type StepStatus = 'complete' | 'current' | 'pending';

export interface OnboardingStep {
  id: 'networks' | 'accounts' | 'adUnits' | 'revenue';
  label: string;
  status: StepStatus;
}

export interface OnboardingCounts {
  networks: number;
  accounts: number;
  adUnits: number;
  revenueRows: number;
}

const STEPS: ReadonlyArray<{ id: OnboardingStep['id']; label: string; count: keyof OnboardingCounts }> = [
  { id: 'networks', label: '选择广告源', count: 'networks' },
  { id: 'accounts', label: '关联账户', count: 'accounts' },
  { id: 'adUnits', label: '创建广告位', count: 'adUnits' },
  { id: 'revenue', label: '收到收益', count: 'revenueRows' },
];

/** Each step is complete on its own count; the first unfinished one is current, the rest pending. */
export function onboardingSteps(counts: OnboardingCounts): OnboardingStep[] {
  let currentGiven = false;
  return STEPS.map(({ id, label, count }) => {
    if (counts[count] > 0) return { id, label, status: 'complete' };
    const status: StepStatus = currentGiven ? 'pending' : 'current';
    currentGiven = true;
    return { id, label, status };
  });
}

export const STEP_LABELS: Readonly<Record<StepStatus, string>> = {
  complete: '已完成',
  current: '进行中',
  pending: '未开始',
};

export const STEP_COLORS: Readonly<Record<StepStatus, 'success' | 'primary' | 'default'>> = {
  complete: 'success',
  current: 'primary',
  pending: 'default',
};

/** The one-row revenue query that tells whether any revenue has arrived yet. */
export function revenueProbe(view: string) {
  return {
    groupByList: ['network'],
    metrics: view === 'platform' ? ['gross_revenue', 'fee_received'] : ['fee_received'],
    dateRange: defaultDateRange(30),
    revenueBasis: 'estimated' as const,
    limit: 1,
  };
}

/** The number of rows of a report answer. */
export function reportRowCount(result: unknown): number {
  const rows = result !== null && typeof result === 'object' ? (result as { rows?: unknown }).rows : undefined;
  return Array.isArray(rows) ? rows.length : 0;
}

// ---- link form ----

export const VAULT_FIELD = 'vaultCredentialId';
export const EXTERNAL_FIELD = 'externalAccountId';
export const VAULT_REQUIRED = '请填写已保存授权';

/** The vault credential and the external account first (unless the network names them), then the network's own fields. */
export function linkAccountSchema(network: NetworkRecord | undefined): CredentialField[] {
  const own = network?.credentialSchema ?? [];
  const has = (code: string) => own.some((field) => field.fieldCode === code);
  const schema: CredentialField[] = [];
  if (!has(VAULT_FIELD)) schema.push({ fieldCode: VAULT_FIELD, label: '已保存授权', type: 'text', required: true });
  if (!has(EXTERNAL_FIELD)) schema.push({ fieldCode: EXTERNAL_FIELD, label: '外部账号', type: 'text', required: false });
  return [...schema, ...own];
}

export type FormValues = Record<string, string>;
export type FieldErrors = Record<string, string>;

export function emptyValues(schema: readonly CredentialField[]): FormValues {
  return Object.fromEntries(schema.map((field) => [field.fieldCode, '']));
}

/**
 * Required fields left blank, by field code. An "oauth" field is never typed:
 * the stored credential carries the network's grant, so it is satisfied by
 * the vault credential (checked on its own) and is not checked here.
 */
export function validateSchema(schema: readonly CredentialField[], values: FormValues): FieldErrors {
  const errors: FieldErrors = {};
  for (const field of schema) {
    if (!field.required || field.type === 'oauth') continue;
    if ((values[field.fieldCode] ?? '').trim() === '') errors[field.fieldCode] = `请填写${field.label}`;
  }
  return errors;
}

export interface LinkRequest {
  network: string;
  vaultCredentialId: string;
  externalAccountId?: string;
}

export type LinkCheck = { ok: true; body: LinkRequest } | { ok: false; errors: FieldErrors };

/**
 * The link request, or the errors to show. Only the network, the stored
 * credential's id and the external account id leave the console; whatever
 * else the form asked for stays in it.
 */
export function checkLink(network: NetworkRecord | undefined, values: FormValues): LinkCheck {
  const errors = validateSchema(linkAccountSchema(network), values);
  if (Object.keys(errors).length > 0) return { ok: false, errors };
  const vaultCredentialId = (values[VAULT_FIELD] ?? '').trim();
  if (vaultCredentialId === '') return { ok: false, errors: { [VAULT_FIELD]: VAULT_REQUIRED } };
  if (!network) return { ok: false, errors: {} };
  const body: LinkRequest = { network: network.network, vaultCredentialId };
  const external = (values[EXTERNAL_FIELD] ?? '').trim();
  if (external !== '') body.externalAccountId = external;
  return { ok: true, body };
}

/** The chosen network: the one with the selected id, else the first. */
export function selectedNetwork(networks: readonly NetworkRecord[], selection: string): NetworkRecord | undefined {
  return networks.find((network) => network.network === selection) ?? networks[0];
}

// ---- accounts ----

export interface AccountRecord {
  id: string;
  externalAccountId?: string;
  network: string;
  enterpriseId: string;
  /** The owning enterprise's name, when the answer names it. */
  enterpriseName?: string;
  status: string | undefined;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function normalizeAccounts(response: unknown): AccountRecord[] {
  return recordsOf(response).map((record, position) => {
    const account: AccountRecord = {
      id: text(record.id) || `account-${position + 1}`,
      network: text(record.network) || '--',
      enterpriseId: text(record.enterpriseId) || '--',
      status: typeof record.status === 'string' ? record.status : undefined,
    };
    const external = text(record.externalAccountId).trim();
    if (external !== '') account.externalAccountId = external;
    const owner = text(record.enterpriseName).trim();
    if (owner !== '') account.enterpriseName = owner;
    return account;
  });
}

export const MAX_LISTED_ACCOUNTS = 12;

/** How an account is named in lists and selects: its external id, else its own id. */
export function accountName(account: Pick<AccountRecord, 'id' | 'externalAccountId'>): string {
  return account.externalAccountId ?? account.id;
}
