#include "webhook_sender.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

#include "crypto.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

// Names reserved for documentation and examples never reach a real receiver, so no request is
// made for them (the seeded partner addresses use them); the attempt counts as unanswered.
bool reserved_example_host(std::string host) {
  host = ascii_lower(std::move(host));
  auto under = [&](const std::string& domain) {
    return host == domain || (host.size() > domain.size() && host.compare(host.size() - domain.size() - 1, std::string::npos, "." + domain) == 0);
  };
  for (const char* domain : {"example", "invalid", "test", "example.com", "example.net", "example.org"})
    if (under(domain)) return true;
  return false;
}

std::optional<WebhookTarget> parse_webhook_url(const std::string& url) {
  static const std::regex re(R"(^(https?)://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+)(?::(\d{1,5}))?(/\S*)?$)");
  std::smatch m;
  if (!std::regex_match(url, m, re)) return std::nullopt;
  WebhookTarget t;
  t.scheme = m[1].str();
  t.host = m[2].str();
  if (t.host.front() == '[') {
    t.host = t.host.substr(1, t.host.size() - 2);
    in6_addr a{};
    if (inet_pton(AF_INET6, t.host.c_str(), &a) != 1) return std::nullopt;
  }
  t.port = m[3].matched ? std::stoi(m[3].str()) : t.scheme == "https" ? 443 : 80;
  if (t.port < 1 || t.port > 65535) return std::nullopt;
  t.path = m[4].matched ? m[4].str() : "/";
  return t;
}

namespace {

std::string ipv4_kind(std::uint32_t a) {  // host byte order
  auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
  if (in(0x00000000, 8)) return "unspecified";
  if (in(0x7F000000, 8)) return "loopback";
  if (a == 0xA9FEA9FE) return "metadata";  // 169.254.169.254, the cloud instance metadata service
  if (in(0xA9FE0000, 16)) return "link-local";
  if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10)) return "private";
  if (in(0xE0000000, 4)) return "multicast";
  if (in(0xF0000000, 4) || in(0xC0000000, 24) || in(0xC6120000, 15)) return "reserved";
  return "";
}

std::uint32_t v4_at(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::string ipv6_kind(const in6_addr& addr) {
  const unsigned char* b = addr.s6_addr;
  auto zeros = [b](int from, int to) {
    for (int i = from; i < to; ++i)
      if (b[i] != 0) return false;
    return true;
  };
  if (zeros(0, 16)) return "unspecified";
  if (zeros(0, 15) && b[15] == 1) return "loopback";
  // Addresses that carry an IPv4 address are judged by it: mapped, NAT64 and 6to4.
  if (zeros(0, 10) && b[10] == 0xFF && b[11] == 0xFF) return ipv4_kind(v4_at(b + 12));
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && zeros(4, 12)) return ipv4_kind(v4_at(b + 12));
  // Local-use NAT64 (64:ff9b:1::/48): with a /96 translator prefix the IPv4 address is the last
  // 32 bits. A shorter local prefix puts it elsewhere, and the sender cannot tell which, so any
  // other form in the block is refused.
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && b[4] == 0x00 && b[5] == 0x01)
    return zeros(6, 12) ? ipv4_kind(v4_at(b + 12)) : "reserved";
  // Teredo (2001::/32) tunnels to a relay and client IPv4 address chosen by whoever wrote it;
  // judging the embedded addresses is not worth the risk, so the whole block is refused.
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) return "reserved";
  if (b[0] == 0x20 && b[1] == 0x02) return ipv4_kind(v4_at(b + 2));
  if (zeros(0, 12)) return "reserved";  // the old IPv4-compatible form
  static const unsigned char metadata[16] = {0xFD, 0x00, 0x0E, 0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x54};
  if (std::equal(b, b + 16, metadata)) return "metadata";
  if ((b[0] & 0xFE) == 0xFC) return "private";                  // unique local fc00::/7
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return "link-local";  // fe80::/10
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return "private";     // site-local fec0::/10
  if (b[0] == 0xFF) return "multicast";
  return "";
}

std::string address_text(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  return buf;
}

}  // namespace

std::string internal_address_kind(const std::string& ip) {
  in_addr v4{};
  if (inet_pton(AF_INET, ip.c_str(), &v4) == 1) return ipv4_kind(ntohl(v4.s_addr));
  in6_addr v6{};
  if (inet_pton(AF_INET6, ip.c_str(), &v6) == 1) return ipv6_kind(v6);
  return "invalid";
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

WebhookSender::Attempt WebhookSender::attempt(const json& d) {
  auto target = parse_webhook_url(d["url"].get<std::string>());
  if (!target) return {0, "not sent: the address is not an http(s) URL", true};
  if (reserved_example_host(target->host)) return {0, "not sent: " + target->host + " is a reserved example name", false};

  // Resolve once; every address must be allowed, and the request goes to the first one checked
  // here (never a second lookup that could answer differently).
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(target->host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return {0, "cannot resolve " + target->host, false};
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, freeaddrinfo);
  std::string chosen;
  for (auto* ai = found; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    std::string ip = address_text(ai->ai_addr);
    std::string kind = internal_address_kind(ip);
    if (!kind.empty() && !app_.cfg.allow_private_webhook_targets)
      return {0, "refused: target address is " + (kind == "metadata" ? std::string("a cloud metadata service") : kind) + " (" + ip + ")", true};
    if (chosen.empty()) chosen = ip;
  }
  if (chosen.empty()) return {0, "cannot resolve " + target->host, false};

  std::unique_ptr<httplib::ClientImpl> cli;
  if (target->scheme == "https") cli = std::make_unique<httplib::SSLClient>(target->host, target->port);
  else cli = std::make_unique<httplib::ClientImpl>(target->host, target->port);
  cli->set_hostname_addr_map({{target->host, chosen}});
  cli->set_connection_timeout(3, 0);
  cli->set_read_timeout(5, 0);
  cli->set_write_timeout(5, 0);
  cli->set_follow_location(false);
  std::string id = d["id"], body = d["payload"];
  httplib::Headers h = {{"X-Lumora-Event", d["event"].get<std::string>()}, {"X-Lumora-Delivery", id},
                        {"User-Agent", "lumora-backend-webhooks"}};
  if (d["sealed_secret"].is_string())
    if (auto secret = crypto::unseal(d["sealed_secret"], app_.seal_key))
      h.emplace("X-Lumora-Signature", "sha256=" + crypto::hex(crypto::hmac_sha256(*secret, body)));
  auto r = cli->Post(target->path, h, body, "application/json");
  if (!r) return {0, "no answer from " + chosen + ": " + httplib::to_string(r.error()), false};
  if (r->status >= 200 && r->status < 300) return {r->status, "", true};
  if (r->status >= 300 && r->status < 400) return {r->status, "refused: redirects are not followed", false};
  return {r->status, "", false};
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
  for (auto& d : batch) {
    if (stop_) break;
    int attempts = static_cast<int>(d["attempts"].get<std::int64_t>()) + 1;
    Attempt a = attempt(d);
    bool ok = a.status_code >= 200 && a.status_code < 300;
    std::string status = ok ? "success" : a.final || attempts >= max_attempts_ ? "failed" : "retrying";
    std::lock_guard lk(app_.db->mutex());
    app_.db->run("UPDATE webhook_deliveries SET status = ?, attempts = ?, status_code = ?, error = ? WHERE id = ?",
                 {P(status), P(attempts), a.status_code ? P(a.status_code) : Pnull(), a.error.empty() ? Pnull() : P(a.error),
                  P(d["id"].get<std::string>())});
  }
  return static_cast<int>(batch.size());
}

}  // namespace lumora
