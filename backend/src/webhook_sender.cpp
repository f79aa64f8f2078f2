#include "webhook_sender.hpp"

#include <cctype>
#include <chrono>
#include <regex>

#include "crypto.hpp"

namespace lumora {

using json = nlohmann::json;

// Names reserved for documentation and examples never reach a real receiver, so no request is
// made for them (the seeded partner addresses use them); the attempt counts as unanswered.
bool reserved_example_host(std::string host) {
  for (auto& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto under = [&](const std::string& domain) {
    return host == domain || (host.size() > domain.size() && host.compare(host.size() - domain.size() - 1, std::string::npos, "." + domain) == 0);
  };
  for (const char* domain : {"example", "invalid", "test", "example.com", "example.net", "example.org"})
    if (under(domain)) return true;
  return false;
}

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
  static const std::regex url_re(R"(^(https?://([A-Za-z0-9.-]+)(:\d+)?)(/\S*)?$)");
  for (auto& d : batch) {
    if (stop_) break;
    std::string url = d["url"], id = d["id"], body = d["payload"];
    int attempts = static_cast<int>(d["attempts"].get<std::int64_t>()) + 1;
    int code = 0;
    std::smatch m;
    if (std::regex_match(url, m, url_re) && !reserved_example_host(m[2].str())) {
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
      std::string path = m[4].matched ? m[4].str() : "/";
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
