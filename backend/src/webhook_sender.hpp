#pragma once
// Delivers queued webhook events: POST with the event as JSON, signed with the subscription's
// secret when it has one; every attempt is recorded on the delivery row.
//
// A subscription URL is outside input, so the target is resolved when it is sent and refused
// when any address it names is internal (loopback, private, link-local, cloud metadata,
// unspecified, multicast or reserved); the request then goes to the very address that was
// checked. Tests that deliver to a loopback receiver turn the check off through
// Config::allow_private_webhook_targets.
//
// Receivers are outside parties too, so none of them can hold the sender: deliveries go out on
// several workers, at most a few at a time to any one target host, each attempt (connect, send
// and answer together) ends at a deadline, and only the first few KB of an answer are read.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "context.hpp"

namespace lumora {

// True for hosts under the names reserved for examples (RFC 2606: .example, .invalid, .test, example.com/.net/.org).
bool reserved_example_host(std::string host);

// An http(s) URL split into its parts; `host` is a name or an IP literal (IPv6 without brackets).
struct WebhookTarget {
  std::string scheme, host, path;
  int port = 0;
};
std::optional<WebhookTarget> parse_webhook_url(const std::string& url);

// What kind of internal address a numeric IPv4/IPv6 address is ("loopback", "private", "link-local",
// "metadata", "unspecified", "multicast", "reserved"), or "" for a public address. Text that is not
// a numeric address answers "invalid".
std::string internal_address_kind(const std::string& ip);

// The X-Lumora-Signature value of a delivery: "sha256=" and the lower-case hex HMAC-SHA256, keyed
// with the subscription's secret, of "<unix seconds>.<body>" — the seconds being those sent in
// X-Lumora-Timestamp, so a captured delivery cannot be passed off as a newer one.
std::string webhook_signature(const std::string& secret, std::int64_t unix_seconds, const std::string& body);

class WebhookSender {
 public:
  // Workers, per-host limit, deadline and answer cap are taken from app.cfg here.
  // Without `background` nothing is sent until run_once() is called.
  explicit WebhookSender(App& app, int max_attempts = 3, bool background = true);
  ~WebhookSender();
  WebhookSender(const WebhookSender&) = delete;
  WebhookSender& operator=(const WebhookSender&) = delete;
  // Ends every attempt under way; deliveries it interrupts stay queued for the next start.
  void stop();
  // Sends what is queued now (with the same workers and limits) and waits until it has been sent;
  // answers the number of deliveries handled.
  int run_once();

 private:
  using Clock = std::chrono::steady_clock;
  struct Attempt {
    int status_code = 0;       // 0: nothing (complete) answered
    std::string error;         // why nothing was sent or what went wrong; empty on success
    bool final = false;        // no later attempt can do better
    bool interrupted = false;  // the sender stopped during the attempt: record nothing
  };
  struct Job {
    nlohmann::json delivery;
    std::string host;
  };
  Attempt attempt(const nlohmann::json& delivery);
  void deliver(const nlohmann::json& delivery);
  nlohmann::json due(bool all);
  bool submit_locked(const nlohmann::json& delivery);
  void work();
  void dispatch();

  App& app_;
  const int max_attempts_;
  const std::size_t workers_;
  const int per_host_;
  const std::chrono::milliseconds deadline_;
  const std::size_t answer_cap_;

  std::atomic<bool> stop_{false};
  std::mutex mu_;                   // guards everything below
  std::condition_variable work_cv_;  // a job was queued, or stop
  std::condition_variable done_cv_;  // a job finished, or stop
  std::deque<Job> jobs_;
  std::set<std::string> in_flight_;           // delivery ids queued or being sent
  std::map<std::string, int> host_load_;      // in-flight deliveries per target host
  std::map<std::string, Clock::time_point> not_before_;  // retries wait a little
  std::uint64_t finished_ = 0;
  // Attempt deadlines wait on this; stop() wakes them to end attempts at once.
  std::mutex timer_mu_;
  std::condition_variable timer_cv_;
  std::vector<std::thread> threads_;
  std::thread dispatcher_;
};

}  // namespace lumora
