/** Alerts: rules, channel routes and the manual scan. */
import { maybeRecord, oneRecord, recordList } from './casing';
import { enc, type Http } from './http';

/** "threshold" compares the window's figure with a fixed value; "change" compares it with the window before. */
export type AlertRuleKind = 'threshold' | 'change';
export type AlertChangeDirection = 'rise' | 'fall';

export interface AlertRule {
  id?: string;
  /** Absent on rules from backends that know only threshold rules. */
  kind?: string;
  metric?: string;
  op?: string;
  /** Exact decimal text. */
  threshold?: string;
  /** Change rules: the direction watched and the percentage it must pass (decimal text). */
  direction?: string;
  changePercent?: string;
  windowSpec?: string;
  channels?: string[];
  enabled?: boolean;
  enterpriseId?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface ThresholdRuleBody {
  metric: string;
  op: string;
  threshold: string;
  windowSpec: string;
  channels: string[];
  enabled: boolean;
}

export interface ChangeRuleBody {
  kind: 'change';
  metric: string;
  direction: AlertChangeDirection;
  /** Percentage as decimal text, above 0 (below 100 for a fall). */
  changePercent: string;
  windowSpec: string;
  channels: string[];
  enabled: boolean;
}

/** A threshold rule is sent without a kind, as it always was. */
export type AlertRuleBody = ThresholdRuleBody | ChangeRuleBody;

export interface AlertChannelRoute {
  id?: string;
  channel?: string;
  target?: string;
  enabled?: boolean;
  updatedAt?: string;
}

export interface AlertChannelRouteBody {
  channel: string;
  target: string;
  enabled: boolean;
}

export interface AlertScanEvent {
  id?: string;
  ruleId?: string;
  value?: number;
  status?: string;
  delivered?: unknown;
}

export interface AlertScan {
  scanned?: number;
  fired?: number;
  skipped?: number;
  failed?: number;
  scannedAt?: string;
  events?: AlertScanEvent[];
}

export function alertOperations(http: Http) {
  return {
    listAlertRules: async () => recordList<AlertRule>(await http.get('/monetization/alerts/rules')),
    listAlertChannelRoutes: async () => recordList<AlertChannelRoute>(await http.get('/monetization/alerts/channels')),
    upsertAlertChannelRoute: async (body: AlertChannelRouteBody) =>
      maybeRecord<AlertChannelRoute>(await http.put('/monetization/alerts/channels', body)),
    createAlertRule: async (body: AlertRuleBody) => maybeRecord<AlertRule>(await http.post('/monetization/alerts/rules', body)),
    updateAlertRule: async (id: string, body: AlertRuleBody) =>
      maybeRecord<AlertRule>(await http.patch(`/monetization/alerts/rules/${enc(id)}`, body)),
    setAlertRuleEnabled: async (id: string, enabled: boolean) =>
      maybeRecord<AlertRule>(await http.post(`/monetization/alerts/rules/${enc(id)}/enabled`, { enabled })),
    scanAlerts: async () => oneRecord<AlertScan>(await http.post('/monetization/alerts/scan')),
  };
}
