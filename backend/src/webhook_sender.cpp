#include "webhook_sender.hpp"

#include <chrono>
#include <regex>

#include "crypto.hpp"

namespace lumora {

using json = nlohmann::json;

WebhookSender::WebhookSender(App& app, int max_attempts, bool background) : app_(app), max_attempts_(max_attempts) {
  if (background) thread_ = std::thread([this] { loop(); });
}

WebhookSender::~WebhookSender() { stop(); }

void WebhookSender::stop() {
  stop_ = true;
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WebhookSender::loop() {
  while (!stop_) {
    try {
      run_once();
    } catch (const std::exception&) {
      // A broken row must not end the worker; it is retried on the next round.
    }
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, std::chrono::seconds(1), [this] { return stop_.load(); });
  }
}

int WebhookSender::run_once() {
  json batch;
  {
    std::lock_guard lk(app_.db->mutex());
    batch = app_.db->query(
        "SELECT d.id, d.event, d.payload, d.attempts, w.url, w.sealed_secret FROM webhook_deliveries d "
        "JOIN webhooks w ON w.id = d.webhook_id WHERE d.status IN ('queued', 'retrying') AND w.is_active = 1 "
        "ORDER BY d.created_at, d.id LIMIT 20");
  }
  static const std::regex url_re(R"(^(https?://[A-Za-z0-9.-]+(:\d+)?)(/\S*)?$)");
  for (auto& d : batch) {
    if (stop_) break;
    std::string url = d["url"], id = d["id"], body = d["payload"];
    int attempts = static_cast<int>(d["attempts"].get<std::int64_t>()) + 1;
    int code = 0;
    std::smatch m;
    if (std::regex_match(url, m, url_re)) {
      httplib::Client cli(m[1].str());
      cli.set_connection_timeout(3, 0);
      cli.set_read_timeout(5, 0);
      cli.set_write_timeout(5, 0);
      cli.set_follow_location(false);
      httplib::Headers h = {{"X-Lumora-Event", d["event"].get<std::string>()}, {"X-Lumora-Delivery", id},
                            {"User-Agent", "lumora-backend-webhooks"}};
      if (d["sealed_secret"].is_string())
        if (auto secret = crypto::unseal(d["sealed_secret"], app_.seal_key)) {
          std::string sig = crypto::hmac_sha256(*secret, body);
          static const char* hex = "0123456789abcdef";
          std::string hs;
          for (unsigned char ch : sig) {
            hs += hex[ch >> 4];
            hs += hex[ch & 15];
          }
          h.emplace("X-Lumora-Signature", "sha256=" + hs);
        }
      std::string path = m[3].matched ? m[3].str() : "/";
      if (auto r = cli.Post(path, h, body, "application/json")) code = r->status;
    }
    bool ok = code >= 200 && code < 300;
    std::string status = ok ? "success" : attempts >= max_attempts_ ? "failed" : "retrying";
    std::lock_guard lk(app_.db->mutex());
    app_.db->run("UPDATE webhook_deliveries SET status = ?, attempts = ?, status_code = ? WHERE id = ?",
                 {P(status), P(attempts), code ? P(code) : Pnull(), P(id)});
  }
  return static_cast<int>(batch.size());
}

}  // namespace lumora
