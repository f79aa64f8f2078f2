#pragma once
// Delivers queued webhook events: POST with the event as JSON, signed with the subscription's
// secret when it has one; every attempt is recorded on the delivery row.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "context.hpp"

namespace lumora {

// True for hosts under the names reserved for examples (RFC 2606: .example, .invalid, .test, example.com/.net/.org).
bool reserved_example_host(std::string host);

class WebhookSender {
 public:
  // Without `background` nothing is sent until run_once() is called.
  explicit WebhookSender(App& app, int max_attempts = 3, bool background = true);
  ~WebhookSender();
  void stop();
  // Sends what is queued now; answers the number of deliveries handled (used by the worker and tests).
  int run_once();

 private:
  void loop();
  App& app_;
  int max_attempts_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  std::thread thread_;
};

}  // namespace lumora
