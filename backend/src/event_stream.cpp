// The notification event stream. Each stream runs on a worker of its own (see WorkerPool) and
// ends when its token expires, when its sign-in ends, when the account stops being active and
// when the server stops; idle streams carry a keep-alive comment.
#include "event_stream.hpp"

#include <algorithm>
#include <chrono>

#include "routing.hpp"
#include "time_money.hpp"
#include "worker_pool.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
// The token's principal while the token stands: not expired, account still active, sign-in not
// ended. The caller holds the database lock.
std::optional<Principal> standing_principal(App& app, const std::string& token) {
  auto p = principal_from_token(app, token);
  if (p && !p->session_id.empty() && !session_active(*app.db, p->session_id)) p.reset();
  return p;
}

bool still_valid(App& app, const std::string& token) {
  std::lock_guard lk(app.db->mutex());
  return standing_principal(app, token).has_value();
}
}  // namespace

void register_event_stream(httplib::Server& svr, App& app) {
  // EventSource cannot send headers, so the token may come in the query.
  svr.Get("/api/v1/notifications/stream", [&app](const httplib::Request& req, httplib::Response& res) {
    std::string token = req.get_param_value("access_token");
    std::string auth = req.get_header_value("Authorization");
    if (token.empty() && auth.rfind("Bearer ", 0) == 0) token = auth.substr(7);
    std::optional<Principal> p;
    std::int64_t unread = 0;
    {
      std::lock_guard lk(app.db->mutex());
      if (!token.empty()) p = standing_principal(app, token);
      if (p) unread = app.db->scalar_int("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0", {P(p->user_id)});
    }
    if (!p) return write_error(res, 401, "access token is invalid or expired");

    const std::string uid = p->user_id;
    auto sub = app.hub.subscribe(uid);
    std::string refusal = app.streams.admit(uid, p->session_id, sub, app.cfg.streams_per_user, app.cfg.streams_total);
    if (!refusal.empty()) {
      app.hub.unsubscribe(uid, sub);
      res.set_header("Retry-After", "30");
      return write_error(res, 429, refusal);
    }
    {
      std::lock_guard sl(sub->mu);
      sub->queue.push_back(json{{"kind", "unread"}, {"payload", {{"count", unread}}}}.dump());
    }
    WorkerPool* pool = app.pool.load();
    if (pool) pool->begin_stream();

    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Accel-Buffering", "no");
    const std::int64_t expires_at = p->expires_at;
    const std::int64_t keepalive_s = std::max<std::int64_t>(1, app.cfg.stream_keepalive_s);
    bool first = true;
    std::int64_t next_check = now_s() + keepalive_s;
    res.set_chunked_content_provider(
        "text/event-stream",
        [&app, sub, token, expires_at, keepalive_s, first, next_check](size_t, httplib::DataSink& sink) mutable {
          if (first) {
            first = false;
            const std::string hello = "retry: 3000\n\n";
            if (!sink.write(hello.data(), hello.size())) return false;
          }
          std::int64_t left = expires_at - now_s();
          std::unique_lock lk(sub->mu);
          if (left > 0)
            sub->cv.wait_for(lk, std::chrono::seconds(std::min(keepalive_s, left)),
                             [&] { return sub->closed || !sub->queue.empty(); });
          std::string out;
          while (!sub->queue.empty()) {
            out += "data: " + sub->queue.front() + "\n\n";
            sub->queue.pop_front();
          }
          bool closed = sub->closed;
          lk.unlock();
          // Events already queued are still delivered; then the stream ends.
          const std::int64_t now = now_s();
          bool ending = closed || now >= expires_at;
          if (!ending && now >= next_check) {
            next_check = now + keepalive_s;
            ending = !still_valid(app, token);
          }
          if (out.empty() && !ending) out = ": keep-alive\n\n";
          if (!out.empty() && !sink.write(out.data(), out.size())) return false;
          if (ending) {
            sink.done();
            return false;
          }
          return true;
        },
        [&app, uid, sub, pool](bool) {
          app.hub.unsubscribe(uid, sub);
          app.streams.release(sub);
          if (pool) pool->end_stream();
        });
  });
}

}  // namespace lumora
