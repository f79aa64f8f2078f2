/** Supply: ad networks, network accounts, ad units, media apps, ad spaces and dictionaries. */
import { asRecord, maybeRecord, oneRecord, recordList, type LooseRecord } from './casing';
import { enc, withLimit, withQuery, type Http, type ListOptions } from './http';

/** A network's credential schema and placement lists describe the network; their entries are data. */
const NETWORK_RULES = { keep: ['credentialSchema'] };

export interface Network {
  network?: string;
  authType?: string;
  supportedPlacements?: string[];
  supportedCurrencies?: string[];
  /** The credential fields the network asks for, as the service describes them (left as sent). */
  credentialSchema?: unknown;
  revenueGranularity?: string;
}

export interface NetworkMeta extends Network {
  linkedAccounts?: number;
  adUnits?: number;
  placementConfig?: { formats?: string[]; currencies?: string[] };
}

export interface NetworkAccount {
  id?: string;
  network?: string;
  externalAccountId?: string | null;
  enterpriseId?: string;
  vaultCredentialId?: string;
  status?: string;
  createdAt?: string;
}

export interface LinkAccountBody {
  network: string;
  vaultCredentialId: string;
  externalAccountId?: string;
}

export interface AdUnit {
  id?: string;
  name?: string;
  network?: string;
  accountId?: string;
  enterpriseId?: string;
  adFormat?: string;
  typeOs?: string;
  appBundle?: string | null;
  siteDomain?: string | null;
  siteId?: string | null;
  auditStatus?: string;
  enabled?: boolean;
  serverVerify?: boolean;
  rewardCount?: number;
  createdAt?: string;
}

export interface CreateAdUnitBody {
  accountId: string;
  network: string;
  name: string;
  adFormat: string;
  typeOs: string;
  appBundle?: string;
  siteDomain?: string;
  siteId?: string;
  /** Sent only for rewarded units: true unless given. */
  serverVerify?: boolean;
  /** Sent only for rewarded units: 1 unless given. */
  rewardCount?: number;
}

export interface MediaApp {
  id?: string;
  name?: string;
  platform?: string;
  packageName?: string;
  appKey?: string;
  status?: string;
  enterpriseId?: string;
  allowedOrigins?: string[];
  sdkVersion?: string | null;
  adSpaceCount?: number;
  createdAt?: string;
  updatedAt?: string;
}

export interface CreateMediaAppBody {
  name: string;
  platform: string;
  packageName: string;
  status: string;
}

export interface UpdateMediaAppBody {
  name?: string;
  status?: string;
  allowedOrigins?: string[];
}

export type StorePlatform = 'shopify' | 'shoplazza';

export interface PlatformInstallLink {
  url?: string;
  platform?: string;
  shop?: string;
}

export interface AdSpace {
  id?: string;
  appId?: string;
  name?: string;
  adFormat?: string;
  area?: string;
  countries?: string[];
  frequencyDaily?: number;
  enabled?: boolean;
  status?: string;
  enterpriseId?: string;
  createdAt?: string;
}

export interface CreateAdSpaceBody {
  appId: string;
  name: string;
  adFormat: string;
  area: string;
  countries: string[];
  frequencyDaily: number;
}

export interface DictionaryEntry {
  code?: string;
  label?: string;
}

/** Dictionaries by kind; the kinds (such as `ad_format`) are data and keep their spelling. */
export type Dictionaries = Record<string, DictionaryEntry[]>;

/** The rewarded extras go out only with a rewarded unit, with their defaults. */
export function adUnitRequestBody(body: CreateAdUnitBody): LooseRecord {
  const payload: LooseRecord = { ...body };
  if (body.adFormat === 'rewarded') {
    payload.serverVerify = body.serverVerify ?? true;
    payload.rewardCount = body.rewardCount ?? 1;
  } else {
    delete payload.serverVerify;
    delete payload.rewardCount;
  }
  return payload;
}

function dictionaries(response: unknown): Dictionaries {
  const out: Dictionaries = {};
  for (const [kind, entries] of Object.entries(asRecord(response))) out[kind] = recordList<DictionaryEntry>(entries);
  return out;
}

export function supplyOperations(http: Http) {
  return {
    listNetworks: async () => recordList<Network>(await http.get('/monetization/networks'), NETWORK_RULES),
    getNetworkMeta: async (network: string) =>
      oneRecord<NetworkMeta>(await http.get(`/monetization/networks/${enc(network)}/meta`), NETWORK_RULES),
    listAccounts: async (options?: ListOptions) =>
      recordList<NetworkAccount>(await http.get(withLimit('/monetization/accounts', options))),
    linkAccount: async (body: LinkAccountBody) =>
      maybeRecord<NetworkAccount>(await http.post('/monetization/accounts/link', body)),
    listAdUnits: async (options?: ListOptions) => recordList<AdUnit>(await http.get(withLimit('/monetization/ad-units', options))),
    createAdUnit: async (body: CreateAdUnitBody) =>
      maybeRecord<AdUnit>(await http.post('/monetization/ad-units', adUnitRequestBody(body))),
    /** Takes an ad unit out of serving or back; the backend records a real change in the audit log. */
    setAdUnitEnabled: async (id: string, enabled: boolean) =>
      maybeRecord<AdUnit>(await http.post(`/monetization/ad-units/${enc(id)}/enabled`, { enabled })),
    listMediaApps: async (options?: ListOptions) =>
      recordList<MediaApp>(await http.get(withLimit('/monetization/media-apps', options))),
    createMediaApp: async (body: CreateMediaAppBody) => maybeRecord<MediaApp>(await http.post('/monetization/media-apps', body)),
    updateMediaApp: async (id: string, body: UpdateMediaAppBody) =>
      maybeRecord<MediaApp>(await http.patch(`/monetization/media-apps/${enc(id)}`, body)),
    // The platform segment is one of two fixed names and goes in as is.
    getPlatformInstallUrl: async (platform: StorePlatform, shop: string) =>
      oneRecord<PlatformInstallLink>(await http.get(withQuery(`/monetization/apps/${platform}/install`, [['shop', shop]]))),
    listAdSpaces: async (options?: ListOptions) => recordList<AdSpace>(await http.get(withLimit('/monetization/ad-spaces', options))),
    createAdSpace: async (body: CreateAdSpaceBody) => maybeRecord<AdSpace>(await http.post('/monetization/ad-spaces', body)),
    listDictionaries: async () => dictionaries(await http.get('/monetization/dictionaries')),
  };
}

