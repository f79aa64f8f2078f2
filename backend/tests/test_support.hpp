#pragma once
// A real backend on an ephemeral loopback port over a fresh copy of the seeded demo database.
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "server.hpp"
#include "time_money.hpp"

namespace lumora::test {

using json = nlohmann::json;

struct Reply {
  int status = 0;
  std::string body;
  json data;  // parsed body, or null
  std::string header(const std::string& k) const;
  std::multimap<std::string, std::string> headers;
};

class TestServer {
 public:
  explicit TestServer(const std::string& console_dir = "");
  ~TestServer();
  int port() const { return port_; }
  App& app() { return *app_; }
  std::string db_path() const { return db_path_; }

  Reply call(const std::string& method, const std::string& path, const json& body = nullptr, const std::string& token = "",
             const httplib::Headers& extra = {});
  Reply raw(const std::string& method, const std::string& path, const std::string& body, const std::string& content_type,
            const std::string& token = "", const httplib::Headers& extra = {});
  // Signs in and answers the access token.
  std::string login(const std::string& company, const std::string& user, const std::string& password);
  json login_body(const std::string& company, const std::string& user, const std::string& password);
  std::string as(const std::string& view);  // platform, agent, merchant, advertiser
  // Number of rows in a table (to check that refused requests change nothing).
  long long count(const std::string& table);

 private:
  std::unique_ptr<App> app_;
  httplib::Server svr_;
  std::thread thread_;
  int port_ = 0;
  std::string db_path_;
};

}  // namespace lumora::test
