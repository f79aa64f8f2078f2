/*
 * Brings a SQLite database up to the shape the service expects and tells the caller whether it
 * still needs demo data. ensure_schema runs kSchema first, whose CREATE TABLE IF NOT EXISTS
 * statements create missing tables and leave existing tables and their rows alone. It then adds
 * the columns older databases lack, builds the indexes, and finally counts enterprises. The order
 * matters, because a column must exist before an index or a later insert names it. Every step can
 * be repeated, so calling ensure_schema on each start changes nothing once the database is
 * current.
 */
#include "schema.hpp"

namespace lumora {

namespace {
// A table is created only when it is absent, so an existing table keeps its old column set even
// after its definition here gains a column; a new column therefore also needs an
// add_column_if_missing call below. Enterprise names are unique regardless of letter case (COLLATE
// NOCASE). Usernames are unique only within one enterprise, so the same username may appear under
// several enterprises. Balances have one row per enterprise and currency, and the closure table
// has one row per ancestor and descendant pair. Money moved between parties is kept as INTEGER
// micros, while report fact rows hold REAL amounts.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS enterprises (
  id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, kind TEXT NOT NULL,
  parent_id TEXT REFERENCES enterprises(id), sso_enforced INTEGER NOT NULL DEFAULT 0,
  sso_provider TEXT, status TEXT NOT NULL DEFAULT 'active');
CREATE TABLE IF NOT EXISTS enterprise_closure (
  ancestor TEXT NOT NULL, descendant TEXT NOT NULL, depth INTEGER NOT NULL,
  PRIMARY KEY (ancestor, descendant));
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL REFERENCES enterprises(id), username TEXT NOT NULL,
  display_name TEXT, email TEXT, password_hash TEXT NOT NULL, scopes TEXT NOT NULL,
  avatar_url TEXT, product_access INTEGER NOT NULL DEFAULT 1, status TEXT NOT NULL DEFAULT 'active',
  UNIQUE (enterprise_id, username));
CREATE TABLE IF NOT EXISTS avatars (user_id TEXT PRIMARY KEY, content_type TEXT NOT NULL, data BLOB NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, org_id TEXT NOT NULL, created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL, revoked_at INTEGER, session_id TEXT);
CREATE TABLE IF NOT EXISTS tickets (
  ticket_hash TEXT PRIMARY KEY, kind TEXT NOT NULL, user_id TEXT NOT NULL, created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL, used_at INTEGER);
CREATE TABLE IF NOT EXISTS networks (
  id TEXT PRIMARY KEY, auth_type TEXT NOT NULL, placements TEXT NOT NULL, currencies TEXT NOT NULL,
  credential_schema TEXT NOT NULL, revenue_granularity TEXT, sort INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS vault_credentials (
  id TEXT PRIMARY KEY, owner_enterprise_id TEXT NOT NULL, network TEXT NOT NULL, kind TEXT NOT NULL,
  sealed_secret TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, network TEXT NOT NULL, external_account_id TEXT,
  vault_credential_id TEXT NOT NULL, status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS media_apps (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, name TEXT NOT NULL, platform TEXT NOT NULL,
  package_name TEXT NOT NULL, app_key TEXT, status TEXT NOT NULL, allowed_origins TEXT NOT NULL DEFAULT '[]',
  sdk_version TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS app_installs (
  id TEXT PRIMARY KEY, platform TEXT NOT NULL, shop TEXT NOT NULL, state TEXT NOT NULL,
  enterprise_id TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ad_spaces (
  id TEXT PRIMARY KEY, app_id TEXT NOT NULL, enterprise_id TEXT NOT NULL, name TEXT NOT NULL,
  ad_format TEXT NOT NULL, area TEXT NOT NULL, countries TEXT NOT NULL, frequency_daily INTEGER NOT NULL,
  enabled INTEGER NOT NULL, status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ad_units (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, account_id TEXT NOT NULL, network TEXT NOT NULL,
  name TEXT NOT NULL, ad_format TEXT NOT NULL, type_os TEXT NOT NULL, app_bundle TEXT, site_domain TEXT,
  site_id TEXT, server_verify INTEGER, reward_count INTEGER, audit_status TEXT NOT NULL,
  enabled INTEGER NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS report_rows (
  date TEXT NOT NULL, network TEXT NOT NULL, ad_unit_id TEXT NOT NULL, country TEXT NOT NULL,
  enterprise_id TEXT NOT NULL, site TEXT NOT NULL, requests INTEGER NOT NULL, fills INTEGER NOT NULL,
  impressions INTEGER NOT NULL, clicks INTEGER NOT NULL, gross REAL NOT NULL, net REAL NOT NULL,
  margin REAL NOT NULL, settled_gross REAL NOT NULL, settled_net REAL NOT NULL);
CREATE TABLE IF NOT EXISTS delivery_rows (
  date TEXT NOT NULL, advertiser_id TEXT NOT NULL, campaign_id TEXT NOT NULL, ad_unit_id TEXT NOT NULL,
  country TEXT NOT NULL, impressions INTEGER NOT NULL, clicks INTEGER NOT NULL, spend REAL NOT NULL);
CREATE TABLE IF NOT EXISTS settlement_lines (
  id TEXT PRIMARY KEY, period TEXT NOT NULL, report_date TEXT NOT NULL, issued_date TEXT NOT NULL,
  payee_enterprise_id TEXT NOT NULL, payee_role TEXT NOT NULL, source_enterprise_id TEXT NOT NULL,
  network TEXT NOT NULL, currency TEXT NOT NULL, gross_revenue REAL NOT NULL, fee_received REAL NOT NULL,
  platform_margin REAL NOT NULL, amount_local REAL NOT NULL, own_override_amount REAL NOT NULL,
  pay_status TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS balances (
  enterprise_id TEXT NOT NULL, currency TEXT NOT NULL, available_micros INTEGER NOT NULL,
  pending_micros INTEGER NOT NULL, withdrawn_micros INTEGER NOT NULL, updated_at TEXT NOT NULL,
  PRIMARY KEY (enterprise_id, currency));
CREATE TABLE IF NOT EXISTS withdrawals (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, payee_role TEXT NOT NULL, amount_micros INTEGER NOT NULL,
  currency TEXT NOT NULL, status TEXT NOT NULL, requested_by TEXT, requested_at TEXT NOT NULL,
  approved_at TEXT, decided_at TEXT, paid_at TEXT, pay_channel TEXT, pay_ref TEXT, connected_account_id TEXT);
CREATE TABLE IF NOT EXISTS payout_accounts (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, label TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'active',
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS withdrawal_approvals (
  id TEXT PRIMARY KEY, withdrawal_id TEXT NOT NULL, submitter_employee_id TEXT, approver_employee_id TEXT,
  status TEXT NOT NULL, created_at TEXT NOT NULL, decided_at TEXT);
CREATE TABLE IF NOT EXISTS integration_settings (
  id TEXT PRIMARY KEY, owner_type TEXT NOT NULL, enterprise_id TEXT NOT NULL, network TEXT NOT NULL,
  credential_ref TEXT NOT NULL, provider TEXT, mode TEXT, cred_type TEXT, external_account_id TEXT,
  api_version TEXT, enabled INTEGER NOT NULL, metadata TEXT NOT NULL DEFAULT '{}', created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS placement_proposals (
  id TEXT PRIMARY KEY, title TEXT NOT NULL, ad_unit_id TEXT NOT NULL, from_network TEXT NOT NULL,
  to_network TEXT NOT NULL, expected_lift_pct REAL, status TEXT NOT NULL, comment TEXT,
  approver_employee_id TEXT, created_at TEXT NOT NULL, decided_at TEXT, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS audit_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT, source TEXT NOT NULL, action TEXT NOT NULL, resource_type TEXT,
  resource_id TEXT, actor_user_id TEXT, actor_email TEXT, enterprise_id TEXT, detail TEXT NOT NULL DEFAULT '{}',
  occurred_at TEXT NOT NULL, owner_enterprise_id TEXT);
CREATE TABLE IF NOT EXISTS campaigns (
  id TEXT PRIMARY KEY, advertiser_id TEXT NOT NULL, name TEXT NOT NULL, status TEXT NOT NULL,
  bid_micros INTEGER NOT NULL, daily_budget_micros INTEGER, total_budget_micros INTEGER,
  currency TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ad_groups (
  id TEXT PRIMARY KEY, campaign_id TEXT NOT NULL, name TEXT NOT NULL, bid_micros INTEGER,
  status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS creatives (
  id TEXT PRIMARY KEY, advertiser_id TEXT NOT NULL, type TEXT NOT NULL, material_ref TEXT NOT NULL,
  audit_status TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS direct_ads (
  id TEXT PRIMARY KEY, ad_group_id TEXT NOT NULL, creative_id TEXT NOT NULL, landing_url TEXT NOT NULL,
  status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS spend_ledger (
  id TEXT PRIMARY KEY, campaign_id TEXT NOT NULL, ad_group_id TEXT NOT NULL, ad_id TEXT NOT NULL,
  date TEXT NOT NULL, spend_micros INTEGER NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS advertiser_balances (
  advertiser_id TEXT NOT NULL, currency TEXT NOT NULL, available_micros INTEGER NOT NULL,
  spent_micros INTEGER NOT NULL, updated_at TEXT NOT NULL, PRIMARY KEY (advertiser_id, currency));
CREATE TABLE IF NOT EXISTS recharges (
  id TEXT PRIMARY KEY, advertiser_id TEXT NOT NULL, amount_micros INTEGER NOT NULL, currency TEXT NOT NULL,
  status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS open_api_keys (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, name TEXT NOT NULL, key_prefix TEXT NOT NULL,
  secret_hash TEXT NOT NULL, scopes TEXT NOT NULL, expires_at TEXT, created_at TEXT NOT NULL, revoked_at TEXT);
CREATE TABLE IF NOT EXISTS webhooks (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, url TEXT NOT NULL, events TEXT NOT NULL,
  is_active INTEGER NOT NULL, sealed_secret TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS webhook_deliveries (
  id TEXT PRIMARY KEY, webhook_id TEXT NOT NULL, event TEXT NOT NULL, status TEXT NOT NULL,
  attempts INTEGER NOT NULL, status_code INTEGER, payload TEXT NOT NULL DEFAULT '{}', created_at TEXT NOT NULL,
  error TEXT);
CREATE TABLE IF NOT EXISTS mediation_rules (
  ad_unit_id TEXT PRIMARY KEY, enabled_networks TEXT NOT NULL, floor_ecpm TEXT, updated_at TEXT NOT NULL,
  updated_by TEXT);
CREATE TABLE IF NOT EXISTS alert_rules (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, metric TEXT NOT NULL, op TEXT NOT NULL,
  threshold TEXT NOT NULL, window_spec TEXT NOT NULL, channels TEXT NOT NULL, enabled INTEGER NOT NULL,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS alert_channel_routes (
  id TEXT PRIMARY KEY, enterprise_id TEXT NOT NULL, channel TEXT NOT NULL, target TEXT NOT NULL,
  enabled INTEGER NOT NULL, updated_at TEXT NOT NULL, UNIQUE (enterprise_id, channel));
CREATE TABLE IF NOT EXISTS alert_events (
  id TEXT PRIMARY KEY, rule_id TEXT NOT NULL, fired_at TEXT NOT NULL, value REAL, status TEXT NOT NULL,
  detail TEXT NOT NULL DEFAULT '{}');
CREATE TABLE IF NOT EXISTS column_templates (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, page_code TEXT NOT NULL, columns TEXT NOT NULL,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS report_templates (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, page_code TEXT NOT NULL, name TEXT NOT NULL,
  filters TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notifications (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL, type TEXT NOT NULL,
  category TEXT, severity TEXT, is_read INTEGER NOT NULL DEFAULT 0, data TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL, seq INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS dictionaries (kind TEXT NOT NULL, code TEXT NOT NULL, label TEXT NOT NULL,
  sort INTEGER NOT NULL, PRIMARY KEY (kind, code));
)SQL";

// A column added after databases were already in use; older databases gain it, empty.
void add_column_if_missing(Db& db, const std::string& table, const std::string& column, const std::string& type) {
  if (db.scalar_int("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?", {P(table), P(column)}) == 0)
    db.exec_script("ALTER TABLE " + table + " ADD COLUMN " + column + " " + type + ";");
}
}  // namespace

bool ensure_schema(Db& db) {
  // On a database that already has every table, this creates nothing and keeps all data.
  db.exec_script(kSchema);
  // Old sign-ins have no session id; old deliveries no reason for not being sent.
  add_column_if_missing(db, "refresh_tokens", "session_id", "TEXT");
  // session_id and error already appear in kSchema, so on a new database these two calls find the
  // column present and do nothing; only databases created before those columns existed are
  // altered.
  add_column_if_missing(db, "webhook_deliveries", "error", "TEXT");
  // Who ran the optimization that made a proposal: they may not decide it.
  add_column_if_missing(db, "placement_proposals", "created_by", "TEXT");
  // Alert rules that watch the change against the previous window; older rules have no kind
  // and are threshold rules.
  add_column_if_missing(db, "alert_rules", "rule_kind", "TEXT");
  // created_by, rule_kind and change_direction do not appear in kSchema, so these calls add them
  // on every new database as well. The seed's placement_proposals inserts name created_by, so
  // ensure_schema has to run before any seeding.
  add_column_if_missing(db, "alert_rules", "change_direction", "TEXT");
  // The enterprise owning what an audit entry changed, beside the actor's; older entries have none.
  add_column_if_missing(db, "audit_logs", "owner_enterprise_id", "TEXT");
  // This has to come after the session_id column is guaranteed: on an older database the column
  // only exists once the call above has added it. With the index, queries that filter refresh
  // tokens by session_id need not scan the whole table.
  db.exec_script("CREATE INDEX IF NOT EXISTS refresh_tokens_session ON refresh_tokens (session_id);");
  // Reports read a date range of fact rows and sum them by date, network and ad unit first. These
  // indexes hold every column such a query reads, led by date and then the usual grouping, so a
  // report is one ordered pass over the index: no lookups into the table and, for groupings led by
  // date, no sorting pass for the GROUP BY. The date-only index they replace is a prefix of them.
  db.exec_script(
      "CREATE INDEX IF NOT EXISTS report_rows_covering ON report_rows (date, network, ad_unit_id, country, site, enterprise_id, "
      "requests, fills, impressions, clicks, gross, net, settled_gross, settled_net);"
      "DROP INDEX IF EXISTS report_rows_date;"
      "CREATE INDEX IF NOT EXISTS delivery_rows_covering ON delivery_rows (date, ad_unit_id, country, campaign_id, advertiser_id, "
      "impressions, clicks, spend);");
  // No enterprise rows means nothing has been seeded yet, because the seed's first inserts are
  // enterprises. A database with at least one enterprise answers false even when other tables are
  // empty.
  return db.scalar_int("SELECT COUNT(*) FROM enterprises") == 0;
}

}  // namespace lumora
