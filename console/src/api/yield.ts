/** Yield: integration settings and their credentials, placement proposals and the optimisation run. */
import { maybeRecord, oneRecord, recordList } from './casing';
import { enc, withLimit, withQuery, type Http, type ListOptions } from './http';

/** A setting's metadata is free-form data kept as stored. */
const SETTING_RULES = { keep: ['metadata'] };

export interface IntegrationSetting {
  id?: string;
  ownerType?: string;
  enterpriseId?: string;
  /** The owning enterprise's name, in list answers. */
  enterpriseName?: string;
  network?: string;
  credentialRef?: string;
  provider?: string | null;
  mode?: string | null;
  credType?: string | null;
  externalAccountId?: string | null;
  apiVersion?: string | null;
  enabled?: boolean;
  metadata?: Record<string, unknown>;
  createdAt?: string;
  /** Set on the answer of a stored credential: the stored credential's handle. */
  credentialId?: string;
}

/** An enterprise the caller may name: its own or one below it. */
export interface Enterprise {
  id?: string;
  name?: string;
  kind?: string;
  parentId?: string | null;
}

export interface IntegrationSettingBody {
  ownerType: string;
  /** The merchant a merchant's own credential is for; left out for a platform default. */
  enterpriseId?: string;
  network: string;
  credentialRef: string;
  provider?: string;
  mode?: string;
  credType?: string;
  externalAccountId?: string;
  apiVersion?: string;
  enabled: boolean;
}

export interface IntegrationCredentialBody {
  ownerType: string;
  enterpriseId?: string;
  network: string;
  apiKey: string;
  apiSecret?: string;
  externalAccountId?: string;
  apiVersion?: string;
  enabled: boolean;
  metadata: { reportEndpoint: string; authHeaderName: string; secretHeaderName: string };
}

export interface PlacementProposal {
  id?: string;
  title?: string;
  createdAt?: string;
  status?: string;
  adUnitId?: string;
  /** The ad unit's name and the named approver's display name, where the answer has them. */
  adUnitName?: string;
  approverEmployeeId?: string;
  approverName?: string;
  fromNetwork?: string | null;
  toNetwork?: string;
  expectedLiftPct?: number;
  comment?: string;
  decidedAt?: string | null;
  updatedAt?: string;
}

/** The optimisation run is the one request whose body is snake_case. */
export interface PlacementOptimizationBody {
  ad_unit_ids: string[];
  from: string;
  to: string;
  approver_employee_id: string;
  dry_run: boolean;
}

export interface PlacementDecisionBody {
  status: 'approved' | 'rejected';
  comment?: string;
}

export interface PlacementOptimizationRun {
  status?: string;
  created?: number;
  proposals?: PlacementProposal[];
  dateRange?: { from?: string; to?: string };
}

export function yieldOperations(http: Http) {
  return {
    listIntegrationSettings: async () =>
      recordList<IntegrationSetting>(await http.get('/monetization/integration-settings'), SETTING_RULES),
    /** The enterprises in the caller's own subtree, optionally of one kind. */
    listEnterprises: async (kind?: 'platform' | 'agent' | 'merchant' | 'advertiser') =>
      recordList<Enterprise>(await http.get(withQuery('/monetization/enterprises', [['kind', kind]]))),
    createIntegrationSetting: async (body: IntegrationSettingBody) =>
      maybeRecord<IntegrationSetting>(await http.post('/monetization/integration-settings', body), SETTING_RULES),
    createIntegrationCredential: async (body: IntegrationCredentialBody) =>
      maybeRecord<IntegrationSetting>(await http.post('/monetization/integration-settings/credentials', body), SETTING_RULES),
    listPlacementProposals: async (options?: ListOptions) =>
      recordList<PlacementProposal>(await http.get(withLimit('/monetization/ai-skill/placement-proposals', options))),
    /** Approves or rejects a proposal pending approval; answers the decided proposal. */
    decidePlacementProposal: async (id: string, body: PlacementDecisionBody) =>
      maybeRecord<PlacementProposal>(await http.post(`/monetization/ai-skill/placement-proposals/${enc(id)}/decision`, body)),
    runPlacementOptimization: async (body: PlacementOptimizationBody) =>
      oneRecord<PlacementOptimizationRun>(await http.post('/monetization/ai-skill/placement-proposals/run', body)),
  };
}
