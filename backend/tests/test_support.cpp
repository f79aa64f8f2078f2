/*
 * Runs a real server for each test on a loopback port the system picks, over a private copy of one
 * database built once per process, and gives tests HTTP calls, sign-ins as demo accounts and row
 * counts. The template is prepared first, so each TestServer only copies a file; each copy is
 * named by process id and a counter and is deleted with its sidecar files when the server is
 * destroyed.
 */
#include "test_support.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "seed.hpp"

namespace lumora::test {

namespace fs = std::filesystem;

namespace {
std::string template_db() {
  static std::once_flag once;
  static std::string path;
  std::call_once(once, [] {
    path = (fs::temp_directory_path() / ("lumora-backend-template-" + std::to_string(::getpid()) + ".db")).string();
    fs::remove(path);
    Config cfg;
    cfg.db_path = path;
    auto app = open_app(cfg, 1000);
    // Folds the write-ahead log into the main file and leaves WAL mode, so the one .db file holds
    // everything and copying it alone is enough.
    app->db->exec_script("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE;");
    // Removed at process exit together with any -wal and -shm files, ignoring errors.
    std::atexit([] {
      for (auto suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(path + suffix, ec);
      }
    });
  });
  return path;
}
std::atomic<int> counter{0};
}  // namespace

std::string Reply::header(const std::string& k) const {
  auto it = headers.find(k);
  return it == headers.end() ? "" : it->second;
}

TestServer::TestServer(const std::string& console_dir) {
  // Process id plus a shared atomic counter keeps every server's file distinct, across parallel
  // processes and within one.
  db_path_ = (fs::temp_directory_path() / ("lumora-backend-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".db")).string();
  fs::copy_file(template_db(), db_path_, fs::copy_options::overwrite_existing);
  Config cfg;
  cfg.db_path = db_path_;
  cfg.console_dir = console_dir;
  app_ = open_app(cfg, 1000);
  configure_server(svr_, *app_);
  // Binding before the thread starts makes the port known at once; the wait below keeps the first
  // call from racing the listener.
  port_ = svr_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { svr_.listen_after_bind(); });
  while (!svr_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestServer::~TestServer() {
  // Open streams are closed first, and the app is released before its database files are removed.
  app_->hub.close_all();
  svr_.stop();
  thread_.join();
  app_.reset();
  for (auto suffix : {"", "-wal", "-shm"}) fs::remove(db_path_ + suffix);
}

Reply TestServer::raw(const std::string& method, const std::string& path, const std::string& body, const std::string& content_type,
                      const std::string& token, const httplib::Headers& extra) {
  httplib::Client cli("127.0.0.1", port_);
  cli.set_read_timeout(20, 0);
  httplib::Headers h = extra;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  auto r = [&]() -> httplib::Result {
    if (method == "GET") return cli.Get(path, h);
    if (method == "DELETE") return body.empty() ? cli.Delete(path, h) : cli.Delete(path, h, body, content_type);
    if (method == "POST") return cli.Post(path, h, body, content_type);
    if (method == "PUT") return cli.Put(path, h, body, content_type);
    if (method == "PATCH") return cli.Patch(path, h, body, content_type);
    // Any other method is sent as OPTIONS.
    return cli.Options(path, h);
  }();
  Reply out;
  if (!r) {
    // -1 marks a transport failure: no status, empty body, null data.
    out.status = -1;
    return out;
  }
  out.status = r->status;
  out.body = r->body;
  for (auto& [k, v] : r->headers) out.headers.emplace(k, v);
  // Parses without exceptions; a body that is not JSON leaves data null.
  out.data = json::parse(r->body, nullptr, false);
  if (out.data.is_discarded()) out.data = nullptr;
  return out;
}

Reply TestServer::call(const std::string& method, const std::string& path, const json& body, const std::string& token,
                       const httplib::Headers& extra) {
  std::string b = body.is_null() ? "" : body.dump();
  return raw(method, path, b, "application/json", token, extra);
}

json TestServer::login_body(const std::string& company, const std::string& user, const std::string& password) {
  auto r = call("POST", "/api/v1/auth/headless-login",
                {{"companyName", company}, {"username", user}, {"password", password}, {"productId", "monetization"}});
  EXPECT_EQ(r.status, 200) << r.body;
  return r.data;
}

std::string TestServer::login(const std::string& company, const std::string& user, const std::string& password) {
  auto b = login_body(company, user, password);
  // An empty token on failure, which callers then send as no Authorization at all.
  return b.is_object() && b.contains("access_token") ? b["access_token"].get<std::string>() : "";
}

std::string TestServer::as(const std::string& view) {
  for (int i = 0; i < kDemoAccountCount; ++i)
    if (view == kDemoAccounts[i].view) return login(kDemoAccounts[i].company, kDemoAccounts[i].username, kDemoAccounts[i].password);
  ADD_FAILURE() << "no demo account for " << view;
  return "";
}

long long TestServer::count(const std::string& table) {
  return app_->db->scalar_int("SELECT COUNT(*) FROM " + table);
}

}  // namespace lumora::test
