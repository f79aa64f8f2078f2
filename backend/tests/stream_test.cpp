// Notification streams: they never take the request workers, are capped per user and in all,
// carry keep-alives and end with their token, their sign-in and their account.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// One open stream read by its own client thread.
class StreamClient {
 public:
  StreamClient(int port, const std::string& token) {
    thread_ = std::thread([this, port, token] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_read_timeout(90, 0);
      auto r = cli.Get(
          "/api/v1/notifications/stream?access_token=" + token,
          [&](const httplib::Response& res) {
            std::lock_guard lk(mu_);
            status_ = res.status;
            return true;
          },
          [&](const char* data, size_t n) {
            std::lock_guard lk(mu_);
            text_.append(data, n);
            cv_.notify_all();
            return !stop_;
          });
      std::lock_guard lk(mu_);
      if (r && status_ == 0) status_ = r->status;
      ended_ = true;
      cv_.notify_all();
    });
  }
  ~StreamClient() {
    stop_ = true;
    thread_.join();
  }
  // Waits (bounded, so a fault fails instead of hanging) until the text arrived or the stream ended.
  bool saw(const std::string& part) {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, std::chrono::seconds(60), [&] { return ended_ || text_.find(part) != std::string::npos; });
    return text_.find(part) != std::string::npos;
  }
  bool ends() {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, std::chrono::seconds(60), [&] { return ended_; });
  }
  std::string text() {
    std::lock_guard lk(mu_);
    return text_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string text_;
  int status_ = 0;
  bool ended_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const std::string kOpened = R"("kind":"unread")";
}  // namespace

TEST(Stream, SixtyFourOpenStreamsLeaveRequestsAnsweringAndTheCapsRefuseWith429) {
  TestServer s;
  s.app().cfg.streams_per_user = 64;
  s.app().cfg.streams_total = 65;
  s.app().cfg.stream_keepalive_s = 1;
  std::string merchant = s.as("merchant");
  std::vector<std::unique_ptr<StreamClient>> open;
  for (int i = 0; i < 64; ++i) open.push_back(std::make_unique<StreamClient>(s.port(), merchant));
  for (auto& st : open) ASSERT_TRUE(st->saw(kOpened)) << st->text();

  // Every stream is still open, and requests (a sign-in included) still answer.
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, merchant).status, 200);
  EXPECT_FALSE(s.as("agent").empty());
  EXPECT_EQ(s.call("GET", "/api/v1/notifications/unread-count", nullptr, merchant).status, 200);

  // The 65th of one user is refused by the per-user cap; another user's fills the total.
  auto over_user = s.call("GET", "/api/v1/notifications/stream?access_token=" + merchant);
  EXPECT_EQ(over_user.status, 429);
  EXPECT_NE(over_user.data["message"].get<std::string>().find("64 open event streams"), std::string::npos) << over_user.body;
  std::string admin = s.as("platform");
  StreamClient last(s.port(), admin);
  ASSERT_TRUE(last.saw(kOpened));
  auto over_total = s.call("GET", "/api/v1/notifications/stream?access_token=" + s.as("advertiser"));
  EXPECT_EQ(over_total.status, 429);
  EXPECT_NE(over_total.header("Retry-After"), "");
  EXPECT_NE(over_total.data["message"].get<std::string>().find("too many open event streams"), std::string::npos);

  // Idle streams carry keep-alive comments.
  EXPECT_TRUE(open.front()->saw(": keep-alive\n\n"));
  s.app().hub.close_all();
  for (auto& st : open) EXPECT_TRUE(st->ends());
}

TEST(Stream, EndsAtTokenExpiryOnSignOutAndWhenTheAccountIsDisabled) {
  struct Case {
    const char* name;
    std::int64_t token_ttl_s;
    std::function<void(TestServer&, const json& signed_in)> end;
  };
  const Case cases[] = {
      {"token expiry", 3, [](TestServer&, const json&) {}},
      {"sign-out", 3600,
       [](TestServer& s, const json& t) {
         EXPECT_EQ(s.call("POST", "/api/v1/auth/logout", {{"refreshToken", t["refresh_token"]}}).status, 204);
       }},
      {"account disabled", 3600,
       [](TestServer& s, const json& t) {
         std::lock_guard lk(s.app().db->mutex());
         s.app().db->run("UPDATE users SET status = 'disabled' WHERE id = ?", {P(t["user"]["id"].get<std::string>())});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer s;
    s.app().cfg.access_ttl_s = c.token_ttl_s;
    s.app().cfg.stream_keepalive_s = 1;
    json t = s.login_body("Bluebird Games", "merchant", "Merchant#2026");
    StreamClient st(s.port(), t["access_token"]);
    ASSERT_TRUE(st.saw(kOpened)) << st.text();
    c.end(s, t);
    EXPECT_TRUE(st.ends()) << st.text();
    // The same token cannot open a new stream either.
    EXPECT_EQ(s.call("GET", "/api/v1/notifications/stream?access_token=" + t["access_token"].get<std::string>()).status, 401);
  }
}
