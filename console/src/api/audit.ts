/** The unified audit trail and its CSV export. */
import { asRecord, camelCaseKeys, recordList } from './casing';
import { withQuery, type Http } from './http';

/** An entry's `detail` is the recorded payload of the action: data, kept as stored. */
const AUDIT_RULES = { keep: ['detail'] };

export interface AuditLogFilter {
  /** One entry by its id. */
  id?: string;
  limit?: number;
  offset?: number;
  actorUserId?: string;
  resourceType?: string;
  source?: string;
  startDate?: string;
  endDate?: string;
}

export interface AuditLogEntry {
  id?: string;
  source?: string;
  action?: string;
  resourceType?: string;
  resourceId?: string | null;
  actorUserId?: string | null;
  actorEmail?: string | null;
  /** The actor's display name, when the actor is a known user. */
  actorName?: string | null;
  enterpriseId?: string | null;
  /** The enterprise's name, when known. */
  enterpriseName?: string | null;
  detail?: Record<string, unknown>;
  occurredAt?: string;
}

/** One page of the trail; `data` is always a list. */
export interface AuditLogPage {
  data: AuditLogEntry[];
  total?: number;
  limit?: number;
  offset?: number;
}

function auditQuery(path: string, filter?: AuditLogFilter | null): string {
  const f = filter ?? {};
  return withQuery(path, [
    ['id', f.id],
    ['limit', f.limit],
    ['offset', f.offset],
    ['actorUserId', f.actorUserId],
    ['resourceType', f.resourceType],
    ['source', f.source],
    ['startDate', f.startDate],
    ['endDate', f.endDate],
  ]);
}

/** A page answer; a bare list of entries is read as a page holding them. */
function auditPage(response: unknown): AuditLogPage {
  if (Array.isArray(response)) return { data: recordList<AuditLogEntry>(response, AUDIT_RULES) };
  const page = asRecord(camelCaseKeys(response, { keep: ['data'] }));
  return { ...page, data: recordList<AuditLogEntry>(page.data, AUDIT_RULES) };
}

export function auditOperations(http: Http) {
  return {
    listAuditLogs: async (filter?: AuditLogFilter) => auditPage(await http.get(auditQuery('/audit-logs/unified', filter))),
    /** The CSV text as sent (empty when the service sent nothing). */
    exportUnifiedAuditCsv: async (filter?: AuditLogFilter): Promise<string> => {
      const body = await http.get(auditQuery('/audit-logs/unified/export', filter));
      return typeof body === 'string' ? body : '';
    },
  };
}
