/*
 * Per-user fan-out of server-sent events, plus the records a change leaves behind: audit rows,
 * notification rows and queued webhook deliveries. Hub keeps a multimap from user id to
 * subscriptions under one mutex, and each subscription has its own mutex, condition variable and
 * queue that a stream reader drains. The writers use the caller's Ctx database, so they join the
 * request's transaction. notify_enterprise defers its Hub pushes into Ctx::after_commit, so
 * nothing is pushed for a change whose handler fails.
 */
#include "events.hpp"

#include "context.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

// ---------------- Hub ----------------
std::shared_ptr<Hub::Sub> Hub::subscribe(const std::string& user_id) {
  auto s = std::make_shared<Sub>();
  std::lock_guard lk(mu_);
  // A subscription made after close_all starts closed, so a stream opened during shutdown ends on
  // its first wait instead of waiting for events.
  if (closing_) s->closed = true;
  subs_.emplace(user_id, s);
  return s;
}

void Hub::unsubscribe(const std::string& user_id, const std::shared_ptr<Sub>& s) {
  std::lock_guard lk(mu_);
  // One user may hold several subscriptions, one per open stream, so only the entry holding this
  // exact pointer is removed.
  auto [a, b] = subs_.equal_range(user_id);
  for (auto it = a; it != b; ++it)
    if (it->second == s) {
      subs_.erase(it);
      break;
    }
}

void Hub::publish(const std::string& user_id, const std::string& event_data) {
  std::lock_guard lk(mu_);
  auto [a, b] = subs_.equal_range(user_id);
  for (auto it = a; it != b; ++it) {
    // The hub mutex is taken before the subscription mutex, the same order close_all uses.
    std::lock_guard sl(it->second->mu);
    // Each queue holds at most 500 pending events, and later ones are dropped for that subscriber.
    // The reader is still woken so it can drain what is already queued.
    if (it->second->queue.size() < 500) it->second->queue.push_back(event_data);
    it->second->cv.notify_all();
  }
}

void Hub::close_all() {
  std::lock_guard lk(mu_);
  // closing_ is set under mu_, so a concurrent subscribe either sees it or is already in subs_ and
  // is closed by the loop below.
  closing_ = true;
  for (auto& [k, s] : subs_) {
    std::lock_guard sl(s->mu);
    s->closed = true;
    s->cv.notify_all();
  }
}

// ---------------- audit, notifications, webhooks ----------------
void audit(Ctx& c, const std::string& action, const std::string& resource_type, const std::string& resource_id,
           const json& detail, const std::string& source) {
  // An empty owner id is stored as NULL by audit_owned.
  audit_owned(c, "", action, resource_type, resource_id, detail, source);
}

void audit_owned(Ctx& c, const std::string& owner_enterprise_id, const std::string& action, const std::string& resource_type,
                 const std::string& resource_id, const json& detail, const std::string& source) {
  // With no principal, for example an unauthenticated action, the actor columns stay empty and are
  // stored as NULL.
  std::string uid, email, org;
  if (c.principal) {
    uid = c.principal->user_id;
    email = c.principal->email;
    org = c.principal->org_id;
  }
  c.db().run(
      "INSERT INTO audit_logs (source, action, resource_type, resource_id, actor_user_id, actor_email, enterprise_id, "
      "owner_enterprise_id, detail, occurred_at) VALUES (?,?,?,?,?,?,?,?,?,?)",
      {P(source), P(action), P(resource_type), P(resource_id), uid.empty() ? Pnull() : P(uid),
       email.empty() ? Pnull() : P(email), org.empty() ? Pnull() : P(org),
       owner_enterprise_id.empty() ? Pnull() : P(owner_enterprise_id), P(detail.dump()), P(now_iso())});
}

json notification_json(const json& r) {
  return json{{"id", r["id"]},
              {"title", r["title"]},
              {"body", r["body"]},
              {"type", r["type"]},
              {"category", r["category"]},
              {"severity", r["severity"]},
              {"isRead", r["is_read"].get<std::int64_t>() != 0},
              {"createdAt", r["created_at"]},
              {"data", parse_json_text(r["data"].get<std::string>(), json::object())}};
}

void notify_enterprise(Ctx& c, const std::string& enterprise_id, const std::string& title, const std::string& body,
                       const std::string& type, const std::string& category, const std::string& severity,
                       const json& data) {
  auto users = c.db().query("SELECT id FROM users WHERE enterprise_id = ? AND status = 'active'", {P(enterprise_id)});
  for (auto& u : users) {
    std::string uid = u["id"];
    std::string id = new_id("ntf");
    c.db().run(
        "INSERT INTO notifications (id, user_id, title, body, type, category, severity, is_read, data, created_at) "
        "VALUES (?,?,?,?,?,?,?,0,?,?)",
        {P(id), P(uid), P(title), P(body), P(type), P(category), P(severity), P(data.dump()), P(now_iso())});
    // The row is read back so the pushed payload has the same shape as a listed notification.
    auto row = *c.db().query_one("SELECT * FROM notifications WHERE id = ?", {P(id)});
    json n = notification_json(row);
    // The count is taken after the insert within the same transaction, so a user with 2 unread
    // notifications is sent 3.
    auto unread = c.db().scalar_int("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0", {P(uid)});
    App* app = &c.app;
    // route runs after_commit only after the handler returns and the transaction is committed, so
    // a failed request pushes nothing.
    c.after_commit.push_back([app, uid, n, unread] {
      app->hub.publish(uid, json{{"kind", "notification"}, {"payload", n}}.dump());
      app->hub.publish(uid, json{{"kind", "unread"}, {"payload", {{"count", unread}}}}.dump());
    });
  }
}

std::string queue_webhook_delivery(Ctx& c, const std::string& webhook_id, const std::string& event, const std::string& payload) {
  std::string id = new_id("dlv");
  c.db().run(
      "INSERT INTO webhook_deliveries (id, webhook_id, event, status, attempts, status_code, payload, created_at) "
      "VALUES (?,?,?,'queued',0,NULL,?,?)",
      {P(id), P(webhook_id), P(event), P(payload), P(now_iso())});
  return id;
}

void queue_webhook_event(Ctx& c, const std::string& enterprise_id, const std::string& event, const json& payload) {
  // Ordering by created_at, then id, queues deliveries in a fixed order.
  auto hooks = c.db().query(
      "SELECT id, events FROM webhooks WHERE is_active = 1 AND enterprise_id IN "
      "(SELECT ancestor FROM enterprise_closure WHERE descendant = ?) ORDER BY created_at, id",
      {P(enterprise_id)});
  for (auto& h : hooks) {
    // A malformed events column reads as an empty list, so that hook is skipped.
    auto events = parse_json_text(h["events"].get<std::string>(), json::array());
    bool match = false;
    for (auto& e : events)
      if (e.is_string() && (e.get<std::string>() == event || e.get<std::string>() == "*")) match = true;
    if (match) queue_webhook_delivery(c, h["id"].get<std::string>(), event, payload.dump());
  }
}

}  // namespace lumora
