#include "webhook_sender.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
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

std::string webhook_signature(const std::string& secret, std::int64_t unix_seconds, const std::string& body) {
  return "sha256=" + crypto::hex(crypto::hmac_sha256(secret, std::to_string(unix_seconds) + "." + body));
}

namespace {

std::string host_of(const json& delivery) {
  auto target = parse_webhook_url(delivery["url"].get<std::string>());
  return target ? ascii_lower(target->host) : std::string();
}

// A delivery that may be tried again waits this long first, so that a receiver answering errors
// at once is not asked again in the same breath.
constexpr auto kRetryPause = std::chrono::seconds(1);

}  // namespace

WebhookSender::WebhookSender(App& app, int max_attempts, bool background)
    : app_(app),
      max_attempts_(max_attempts),
      workers_(static_cast<std::size_t>(std::max(1, app.cfg.webhook_workers))),
      per_host_(std::max(1, app.cfg.webhook_per_host)),
      deadline_(std::chrono::seconds(std::max<std::int64_t>(1, app.cfg.webhook_deadline_s))),
      answer_cap_(std::max<std::size_t>(1, app.cfg.webhook_answer_cap)) {
  for (std::size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
  if (background) dispatcher_ = std::thread([this] { dispatch(); });
}

WebhookSender::~WebhookSender() { stop(); }

void WebhookSender::stop() {
  {
    std::lock_guard lk(mu_);
    stop_ = true;
  }
  work_cv_.notify_all();
  done_cv_.notify_all();
  {
    std::lock_guard lk(timer_mu_);
  }
  timer_cv_.notify_all();
  if (dispatcher_.joinable()) dispatcher_.join();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

// Deliveries waiting to be sent, oldest first. For the background round only the first few of
// each subscription are listed, so that one subscription's backlog cannot hide the others'.
json WebhookSender::due(bool all) {
  std::lock_guard lk(app_.db->mutex());
  return app_.db->query(
      "SELECT id, event, payload, attempts, url, sealed_secret FROM ("
      " SELECT d.id, d.event, d.payload, d.attempts, d.created_at, w.url, w.sealed_secret,"
      "  ROW_NUMBER() OVER (PARTITION BY d.webhook_id ORDER BY d.created_at, d.id) AS n"
      " FROM webhook_deliveries d JOIN webhooks w ON w.id = d.webhook_id"
      " WHERE d.status IN ('queued', 'retrying') AND w.is_active = 1)"
      " WHERE n <= ? ORDER BY created_at, id LIMIT ?",
      {P(static_cast<std::int64_t>(all ? 1000000 : workers_ + 1)), P(static_cast<std::int64_t>(all ? 100 : 500))});
}

// Hands a delivery to a worker when one is free and its host is under its limit.
bool WebhookSender::submit_locked(const json& d) {
  std::string id = d["id"];
  if (in_flight_.count(id) || in_flight_.size() >= workers_) return false;
  std::string host = host_of(d);
  auto load = host_load_.find(host);
  if (load != host_load_.end() && load->second >= per_host_) return false;
  ++host_load_[host];
  in_flight_.insert(id);
  jobs_.push_back({d, std::move(host)});
  work_cv_.notify_one();
  return true;
}

void WebhookSender::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lk(mu_);
      work_cv_.wait(lk, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;  // what is still queued here stays queued in the database
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      deliver(job.delivery);
    } catch (const std::exception&) {
      // A broken row must not end the worker; it is tried again on a later round.
    }
    {
      std::lock_guard lk(mu_);
      in_flight_.erase(job.delivery["id"].get<std::string>());
      if (--host_load_[job.host] <= 0) host_load_.erase(job.host);
      ++finished_;
    }
    done_cv_.notify_all();
  }
}

void WebhookSender::dispatch() {
  while (!stop_) {
    json batch = json::array();
    try {
      batch = due(false);
    } catch (const std::exception&) {
      // The database may be busy; the next round asks again.
    }
    std::unique_lock lk(mu_);
    auto now = Clock::now();
    for (auto& d : batch) {
      auto wait = not_before_.find(d["id"].get<std::string>());
      if (wait != not_before_.end() && wait->second > now) continue;
      submit_locked(d);
    }
    // A pause long past is of no use (its delivery was deleted or its subscription switched off).
    std::erase_if(not_before_, [&](const auto& e) { return e.second + std::chrono::minutes(1) < now; });
    // Look again when a delivery finishes (a slot is free) or after a second for new rows.
    auto seen = finished_;
    done_cv_.wait_for(lk, std::chrono::seconds(1), [&] { return stop_ || finished_ != seen; });
  }
}

int WebhookSender::run_once() {
  json batch = due(true);
  std::vector<json> pending(batch.begin(), batch.end());
  std::set<std::string> mine;
  std::unique_lock lk(mu_);
  while (!stop_) {
    for (auto it = pending.begin(); it != pending.end();) {
      std::string id = (*it)["id"];
      if (in_flight_.count(id)) it = pending.erase(it);  // the background round has it
      else if (submit_locked(*it)) {
        mine.insert(id);
        it = pending.erase(it);
      } else ++it;
    }
    bool busy = std::any_of(mine.begin(), mine.end(), [this](const std::string& id) { return in_flight_.count(id) > 0; });
    if (pending.empty() && !busy) break;
    auto seen = finished_;
    done_cv_.wait(lk, [&] { return stop_ || finished_ != seen; });
  }
  return static_cast<int>(batch.size());
}

void WebhookSender::deliver(const json& d) {
  std::string id = d["id"];
  int attempts = static_cast<int>(d["attempts"].get<std::int64_t>()) + 1;
  Attempt a = attempt(d);
  if (a.interrupted) return;
  bool ok = a.status_code >= 200 && a.status_code < 300;
  std::string status = ok ? "success" : a.final || attempts >= max_attempts_ ? "failed" : "retrying";
  {
    std::lock_guard lk(app_.db->mutex());
    app_.db->run("UPDATE webhook_deliveries SET status = ?, attempts = ?, status_code = ?, error = ? WHERE id = ?",
                 {P(status), P(attempts), a.status_code ? P(a.status_code) : Pnull(), a.error.empty() ? Pnull() : P(a.error), P(id)});
  }
  std::lock_guard lk(mu_);
  if (status == "retrying") not_before_[id] = Clock::now() + kRetryPause;
  else not_before_.erase(id);
}

WebhookSender::Attempt WebhookSender::attempt(const json& d) {
  const auto deadline = Clock::now() + deadline_;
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
  // Each socket operation is bounded too, but only the deadline below bounds them all together.
  auto left = std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  auto connect_ms = std::min<long long>(left, 3000);
  cli->set_connection_timeout(connect_ms / 1000, (connect_ms % 1000) * 1000);
  auto op_ms = left + 1000;  // never before the deadline, so that the deadline is what ends a stall
  cli->set_read_timeout(op_ms / 1000, (op_ms % 1000) * 1000);
  cli->set_write_timeout(op_ms / 1000, (op_ms % 1000) * 1000);
  cli->set_follow_location(false);
  cli->set_keep_alive(false);
  cli->set_decompress(false);  // an answer is never expanded, only its first bytes are read

  std::string id = d["id"], body = d["payload"];
  httplib::Request req;
  req.method = "POST";
  req.path = target->path;
  req.body = body;
  req.headers = {{"Content-Type", "application/json"}, {"X-Lumora-Event", d["event"].get<std::string>()},
                 {"X-Lumora-Delivery", id}, {"User-Agent", "lumora-backend-webhooks"}};
  const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  req.headers.emplace("X-Lumora-Timestamp", std::to_string(now_s));
  if (d["sealed_secret"].is_string())
    if (auto secret = crypto::unseal(d["sealed_secret"], app_.seal_key))
      req.headers.emplace("X-Lumora-Signature", webhook_signature(*secret, now_s, body));

  // The status is known once the head has arrived; of the body only the first answer_cap_ bytes
  // are read (and dropped), then the connection is closed.
  int status = 0;
  std::size_t got = 0;
  bool capped = false;
  req.response_handler = [&](const httplib::Response& res) {
    status = res.status;
    return true;
  };
  req.content_receiver = [&](const char*, std::size_t n, std::uint64_t, std::uint64_t) {
    got += n;
    capped = got >= answer_cap_;
    return !capped;
  };

  // The deadline: past it (or when the sender stops) the connection is shut from here, again
  // every moment until the attempt has returned, since a shutdown issued while the client is
  // still connecting has nothing to act on yet.
  bool done = false, expired = false, interrupted = false;
  std::thread timer([&] {
    std::unique_lock lk(timer_mu_);
    timer_cv_.wait_until(lk, deadline, [&] { return done || stop_.load(); });
    if (done) return;
    (stop_ ? interrupted : expired) = true;
    while (!done) {
      lk.unlock();
      cli->stop();
      lk.lock();
      timer_cv_.wait_for(lk, std::chrono::milliseconds(100), [&] { return done; });
    }
  });
  httplib::Response res;
  httplib::Error err = httplib::Error::Success;
  bool answered = cli->send(req, res, err);
  {
    std::lock_guard lk(timer_mu_);
    done = true;
  }
  timer_cv_.notify_all();
  timer.join();

  if (interrupted) return {0, "", false, true};
  expired = expired || Clock::now() >= deadline;
  if (answered) status = res.status;  // the head handler is not called for an answer without a body
  if (!answered && !(capped && status)) {
    if (expired) {
      std::string what = status ? "the answer (HTTP " + std::to_string(status) + ") was not complete" : "no answer";
      return {0, what + " within the " + std::to_string(deadline_.count() / 1000) + " s deadline from " + chosen, false};
    }
    return {0, "no answer from " + chosen + ": " + httplib::to_string(err), false};
  }
  if (status >= 200 && status < 300) return {status, "", true};
  if (status >= 300 && status < 400) return {status, "refused: redirects are not followed", false};
  return {status, "", false};
}

}  // namespace lumora
