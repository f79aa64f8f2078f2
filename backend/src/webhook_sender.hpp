#pragma once
// Delivers queued webhook events: POST with the event as JSON, signed with the subscription's
// secret when it has one; every attempt is recorded on the delivery row.
//
// A subscription URL is outside input, so the target is resolved when it is sent and refused
// when any address it names is internal (loopback, private, link-local, cloud metadata,
// unspecified, multicast or reserved); the request then goes to the very address that was
// checked. Tests that deliver to a loopback receiver turn the check off through
// Config::allow_private_webhook_targets.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

class WebhookSender {
 public:
  // Without `background` nothing is sent until run_once() is called.
  explicit WebhookSender(App& app, int max_attempts = 3, bool background = true);
  ~WebhookSender();
  void stop();
  // Sends what is queued now; answers the number of deliveries handled (used by the worker and tests).
  int run_once();

 private:
  struct Attempt {
    int status_code = 0;  // 0: nothing answered
    std::string error;    // why nothing was sent or what went wrong; empty on success
    bool final = false;   // no later attempt can do better
  };
  Attempt attempt(const nlohmann::json& delivery);
  void loop();
  App& app_;
  int max_attempts_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  std::thread thread_;
};

}  // namespace lumora
