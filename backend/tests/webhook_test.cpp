// Webhook sending against receivers on loopback: a slow host holds only its own slot, an attempt
// ends at its deadline, a huge answer is read only up to the cap, and a signature binds the
// timestamp it was sent with.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "test_support.hpp"
#include "webhook_sender.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {

// A receiver on one loopback address. Handlers that hold a connection watch `closing`, so the
// receiver can always be shut down.
using Handler = std::function<void(const httplib::Request&, httplib::Response&, const std::atomic<bool>& closing)>;
struct Receiver {
  httplib::Server svr;
  std::thread thread;
  std::atomic<bool> closing{false};
  std::string host;
  int port = 0;
  Receiver(std::string on, Handler handler) : host(std::move(on)) {
    svr.Post("/hook", [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) { handler(req, res, closing); });
    port = svr.bind_to_any_port(host);
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~Receiver() {
    closing = true;
    svr.stop();
    thread.join();
  }
  std::string url() const { return "http://" + host + ":" + std::to_string(port) + "/hook"; }
};

// Polls for a state the test waits on; the limit is only there so that a fault fails the test.
bool eventually(const std::function<bool()>& ready) {
  for (int i = 0; i < 6000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ready();
}

struct Hooks {
  TestServer s;
  std::string token;
  Hooks() {
    s.app().cfg.allow_private_webhook_targets = true;
    token = s.as("platform");
    // The seeded subscription points at an example host; only this test's receivers take part.
    EXPECT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/wh_1", {{"isActive", false}}, token).status, 200);
  }
  std::string hook(const std::string& url, const std::string& secret = "") {
    json body = {{"url", url}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true}};
    if (!secret.empty()) body["secret"] = secret;
    auto r = s.call("POST", "/api/v1/monetization/open/webhooks", body, token);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.data.value("id", "");
  }
  std::string queue(const std::string& hook_id) {
    auto r = s.call("POST", "/api/v1/monetization/open/webhooks/" + hook_id + "/test", nullptr, token);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.data.value("id", "");
  }
  json row(const std::string& delivery_id) {
    std::lock_guard lk(s.app().db->mutex());
    auto r = s.app().db->query_one("SELECT status, attempts, status_code, error FROM webhook_deliveries WHERE id = ?", {P(delivery_id)});
    return r ? *r : json();
  }
  std::string status(const std::string& delivery_id) { return row(delivery_id).value("status", "missing"); }
};

// Answers 200 at once, then drips a byte every few milliseconds until released or hung up on;
// counts the connections it holds.
struct Drip {
  std::mutex mu;
  int open = 0, most = 0, served = 0;
  bool release = false, hung_up = false;
  Handler handler() {
    return [this](const httplib::Request&, httplib::Response& res, const std::atomic<bool>& closing) {
      {
        std::lock_guard lk(mu);
        most = std::max(most, ++open);
        ++served;
      }
      res.set_chunked_content_provider(
          "text/plain",
          [this, &closing](std::size_t, httplib::DataSink& sink) {
            {
              std::lock_guard lk(mu);
              if (release || closing) {
                sink.done();
                return true;
              }
            }
            if (!sink.write(".", 1)) {
              std::lock_guard lk(mu);
              hung_up = true;
              return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
          },
          [this](bool) {
            std::lock_guard lk(mu);
            --open;
          });
    };
  }
};

}  // namespace

// Two workers, one slot per host: three deliveries to a dripping host (over two subscriptions)
// take one worker between them, and a delivery to another host goes out meanwhile.
TEST(Webhook, ASlowHostHoldsOnlyItsOwnSlot) {
  Hooks t;
  t.s.app().cfg.webhook_workers = 2;
  t.s.app().cfg.webhook_per_host = 1;
  t.s.app().cfg.webhook_deadline_s = 300;  // here only the test ends the slow answers
  Drip drip;
  Receiver slow("127.0.0.1", drip.handler());
  std::atomic<int> fast_served{0};
  Receiver fast("127.0.0.2", [&](const httplib::Request&, httplib::Response& res, const std::atomic<bool>&) {
    ++fast_served;
    res.status = 200;
  });

  WebhookSender sender(t.s.app(), 3, true);
  std::string slow_a = t.hook(slow.url()), slow_b = t.hook(slow.url() + "?b");
  std::vector<std::string> slow_ids = {t.queue(slow_a), t.queue(slow_a), t.queue(slow_b)};
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lk(drip.mu);
    return drip.open >= 1;
  }));
  std::string fast_id = t.queue(t.hook(fast.url()));
  ASSERT_TRUE(eventually([&] { return t.status(fast_id) == "success"; })) << t.row(fast_id);
  EXPECT_EQ(fast_served, 1);
  {
    std::lock_guard lk(drip.mu);
    EXPECT_EQ(drip.open, 1);  // still held
    EXPECT_EQ(drip.most, 1);
  }
  for (auto& id : slow_ids) EXPECT_EQ(t.status(id), "queued");

  {
    std::lock_guard lk(drip.mu);
    drip.release = true;
  }
  for (auto& id : slow_ids) EXPECT_TRUE(eventually([&] { return t.status(id) == "success"; })) << t.row(id);
  std::lock_guard lk(drip.mu);
  EXPECT_EQ(drip.served, 3);
  EXPECT_EQ(drip.most, 1);  // never two at once on the one host
}

// Nothing but the deadline ends these attempts: one receiver drips its answer, the other never
// answers. Each is recorded as a failed attempt saying so, and the connection is really closed.
TEST(Webhook, AnAttemptEndsAtItsDeadline) {
  Hooks t;
  t.s.app().cfg.webhook_deadline_s = 1;
  Drip drip;
  Receiver dripping("127.0.0.1", drip.handler());
  std::atomic<bool> silent_held{false};
  Receiver silent("127.0.0.2", [&](const httplib::Request&, httplib::Response& res, const std::atomic<bool>& closing) {
    silent_held = true;
    while (!closing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res.status = 200;
  });
  std::string drip_id = t.queue(t.hook(dripping.url())), silent_id = t.queue(t.hook(silent.url()));

  WebhookSender sender(t.s.app(), 2, false);
  EXPECT_EQ(sender.run_once(), 2);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {drip_id, "the answer (HTTP 200) was not complete within the 1 s deadline from 127.0.0.1"},
      {silent_id, "no answer within the 1 s deadline from 127.0.0.2"},
  };
  for (auto& [id, error] : cases) {
    json r = t.row(id);
    EXPECT_EQ(r["status"], "retrying") << r;
    EXPECT_EQ(r["attempts"], 1) << r;
    EXPECT_TRUE(r["status_code"].is_null()) << r;
    EXPECT_EQ(r["error"], error);
  }
  EXPECT_TRUE(silent_held);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lk(drip.mu);
    return drip.hung_up && drip.open == 0;
  }));

  sender.run_once();  // the last allowed attempt fails the same way and gives up
  EXPECT_EQ(t.status(drip_id), "failed");
  EXPECT_EQ(t.status(silent_id), "failed");
}

// A receiver answering 200 with a 256 MB body: the delivery succeeds, and the receiver could hand
// over only what the socket buffers hold before the sender hung up.
TEST(Webhook, AHugeAnswerIsReadOnlyUpToTheCap) {
  Hooks t;
  constexpr std::size_t total = std::size_t{256} << 20;
  std::mutex mu;
  std::size_t accepted = 0;
  bool ended = false;
  Receiver huge("127.0.0.1", [&](const httplib::Request&, httplib::Response& res, const std::atomic<bool>&) {
    res.status = 200;
    res.set_chunked_content_provider(
        "application/octet-stream",
        [&](std::size_t offset, httplib::DataSink& sink) {
          static const std::string chunk(64 * 1024, 'x');
          if (offset >= total) {
            sink.done();
            return true;
          }
          if (!sink.write(chunk.data(), chunk.size())) return false;
          std::lock_guard lk(mu);
          accepted += chunk.size();
          return true;
        },
        [&](bool) {
          std::lock_guard lk(mu);
          ended = true;
        });
  });
  std::string id = t.queue(t.hook(huge.url()));
  WebhookSender sender(t.s.app(), 3, false);
  sender.run_once();
  json r = t.row(id);
  EXPECT_EQ(r["status"], "success") << r;
  EXPECT_EQ(r["status_code"], 200);
  EXPECT_TRUE(r["error"].is_null()) << r;
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lk(mu);
    return ended;
  }));
  std::lock_guard lk(mu);
  EXPECT_LT(accepted, total / 4);
}

namespace {
// What a receiver does with a delivery: recompute the HMAC over "<timestamp>.<body>" with the
// subscription's secret, compare, and refuse timestamps more than five minutes from its clock.
bool receiver_accepts(const std::string& secret, const std::string& timestamp, const std::string& body,
                      const std::string& signature, long long now) {
  if (timestamp.empty() || timestamp.find_first_not_of("0123456789") != std::string::npos) return false;
  if (std::llabs(now - std::stoll(timestamp)) > 300) return false;
  std::string signed_text = timestamp + "." + body;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(signed_text.data()),
       signed_text.size(), mac, &len);
  static const char* digits = "0123456789abcdef";
  std::string expect = "sha256=";
  for (unsigned int i = 0; i < len; ++i) {
    expect += digits[mac[i] >> 4];
    expect += digits[mac[i] & 15];
  }
  return signature == expect;
}

long long unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

TEST(Webhook, TheSignatureBindsTheTimestamp) {
  Hooks t;
  std::mutex mu;
  std::string body, timestamp, signature;
  Receiver receiver("127.0.0.1", [&](const httplib::Request& req, httplib::Response& res, const std::atomic<bool>&) {
    std::lock_guard lk(mu);
    body = req.body;
    timestamp = req.get_header_value("X-Lumora-Timestamp");
    signature = req.get_header_value("X-Lumora-Signature");
    res.status = 204;
  });
  std::string id = t.queue(t.hook(receiver.url(), "whsec-3f9a"));
  WebhookSender sender(t.s.app(), 1, false);
  sender.run_once();
  ASSERT_EQ(t.status(id), "success") << t.row(id);

  std::lock_guard lk(mu);
  ASSERT_FALSE(body.empty());
  const long long now = unix_now(), sent = std::stoll(timestamp);
  EXPECT_TRUE(receiver_accepts("whsec-3f9a", timestamp, body, signature, now)) << timestamp << " " << signature;
  const std::string later = std::to_string(sent + 120);
  struct Case {
    const char* what;
    std::string secret, timestamp, body;
    long long now;
  };
  const std::vector<Case> refused = {
      {"replayed with a newer timestamp", "whsec-3f9a", later, body, sent + 120},
      {"replayed as sent, ten minutes on", "whsec-3f9a", timestamp, body, sent + 600},
      {"another body", "whsec-3f9a", timestamp, body + " ", now},
      {"another secret", "whsec-3f9b", timestamp, body, now},
  };
  for (auto& c : refused) EXPECT_FALSE(receiver_accepts(c.secret, c.timestamp, c.body, signature, c.now)) << c.what;
}
