// The real executable: first start seeds, hand-off tickets from the command line, signals end it cleanly;
// the console files are served with the index fallback; the seed is deterministic.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;
namespace fs = std::filesystem;

namespace {
// Reads the whole file as text; a file that is absent or not yet created reads as empty, which
// listening_port takes as no announcement yet.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Forks and, in the child, runs args[0] as a path (execv does no PATH search) with stdout and
// stderr sent to the given files; the parent gets the pid back at once and must reap it with
// wait_exit.
pid_t spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  pid_t pid = fork();
  if (pid == 0) {
    // The redirection is done before exec so that what the program prints lands in files the
    // parent can poll while it runs.
    freopen(out.c_str(), "w", stdout);
    freopen(err.c_str(), "w", stderr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit rather than exit, so a failed exec does not run the forked test process's atexit
    // handlers or flush its copied stdio buffers; 127 marks the failed exec to wait_exit.
    _exit(127);
  }
  return pid;
}

// The port a starting server announces on stderr, 0 when it does not within 30 seconds.
int listening_port(const fs::path& err_file) {
  // 600 tries at 50 ms each gives the 30-second limit, and each try rereads the whole file.
  for (int i = 0; i < 600; ++i) {
    std::smatch m;
    std::string err = slurp(err_file);
    // With --port 0 the port is chosen at bind time, so the number captured from this announcement
    // is the only way to learn it.
    if (std::regex_search(err, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// Polls without blocking every 50 ms and returns the exit code, or 128 plus the signal number when
// a signal ended the child (SIGKILL gives 137). On timeout it kills the child and reaps it, and
// returns -1.
int wait_exit(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}
}  // namespace

TEST(Process, ServeSeedsHandsOffAndStopsOnSignal) {
  fs::path dir = fs::temp_directory_path() / ("lumora-backend-proc-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string db = (dir / "backend.db").string();
  const std::string bin = LUMORA_BACKEND_BIN;
  // An empty database path is created on this start. The low iteration count keeps the login below
  // fast.
  pid_t pid = spawn({bin, "serve", "--port", "0", "--db", db, "--password-hash-iterations", "1000"}, dir / "out.txt", dir / "err.txt");
  int port = listening_port(dir / "err.txt");
  ASSERT_GT(port, 0) << slurp(dir / "err.txt");
  httplib::Client cli("127.0.0.1", port);
  // These credentials only work once the first start has seeded the new database.
  auto r = cli.Post("/api/v1/auth/headless-login",
                    R"({"companyName":"Lumora Platform","username":"admin","password":"Platform#2026","productId":"monetization"})",
                    "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);

  // A second process prints a one-time ticket into the same database.
  pid_t cli_pid = spawn({bin, "issue-handoff", "--user", "merchant", "--db", db}, dir / "ticket.txt", dir / "ticket-err.txt");
  ASSERT_EQ(wait_exit(cli_pid, 30), 0) << slurp(dir / "ticket-err.txt");
  std::string ticket = slurp(dir / "ticket.txt");
  // Only the first line is the ticket; the regex below then demands exactly 40 lowercase hex
  // digits.
  ticket = ticket.substr(0, ticket.find('\n'));
  ASSERT_TRUE(std::regex_match(ticket, std::regex("^[0-9a-f]{40}$"))) << ticket;
  std::string body = R"({"ticket":")" + ticket + R"(","productId":"monetization"})";
  auto first = cli.Post("/api/v1/auth/launcher-handoff", body, "application/json");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200) << first->body;
  EXPECT_EQ(json::parse(first->body)["org_id"], "ent_merchant_bluebird");
  // The same ticket a second time is refused with 401, so a ticket is single-use.
  EXPECT_EQ(cli.Post("/api/v1/auth/launcher-handoff", body, "application/json")->status, 401);

  // An open event stream does not keep the process from ending.
  std::thread stream([&] {
    httplib::Client sc("127.0.0.1", port);
    sc.set_read_timeout(30, 0);
    std::string token = json::parse(r->body)["access_token"];
    // The callback returns true for every chunk, so this call ends only when the server closes the
    // stream or the 30-second read timeout passes. It reads r, so it must start after the login
    // above.
    sc.Get(("/api/v1/notifications/stream?access_token=" + token).c_str(), [](const char*, size_t) { return true; });
  });
  // The pause gives the stream time to connect, so SIGTERM arrives while it is open.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  // Exit code 0 within 20 seconds shows the signal ends the process cleanly even with the stream
  // held open.
  EXPECT_EQ(wait_exit(pid, 20), 0) << slurp(dir / "err.txt");
  stream.join();
  EXPECT_NE(slurp(dir / "err.txt").find("stopped"), std::string::npos);
  fs::remove_all(dir);
}

TEST(Process, ConsoleFilesWithIndexFallback) {
  fs::path dir = fs::temp_directory_path() / ("lumora-console-" + std::to_string(getpid()));
  fs::create_directories(dir / "assets");
  std::ofstream(dir / "index.html") << "<!doctype html><div id=root></div>";
  std::ofstream(dir / "assets" / "app.js") << "console.log(1)";
  {
    TestServer s(dir.string());
    // /downline is no file in the folder, so a 200 carrying the index page shows the fallback.
    auto page = s.call("GET", "/downline");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("id=root"), std::string::npos);
    auto js = s.call("GET", "/assets/app.js");
    EXPECT_EQ(js.body, "console.log(1)");
    EXPECT_NE(js.header("Content-Type").find("javascript"), std::string::npos);
    // The expectation is only that nothing resembling /etc/passwd, which starts with "root:",
    // comes back through a path that climbs out of assets.
    EXPECT_EQ(s.call("GET", "/assets/../../etc/passwd").body.find("root:"), std::string::npos);
    // Unknown API paths get a JSON 404 with a message, not the index page.
    auto api = s.call("GET", "/api/v1/no/such/route");
    EXPECT_EQ(api.status, 404);
    EXPECT_TRUE(api.data["message"].is_string());
  }
  fs::remove_all(dir);
}

TEST(Process, SeedIsDeterministic) {
  // Each call builds a separate app on its own file with the same fixed seed_date and joins four
  // single-value queries with "|" separators.
  auto digest = [](const std::string& path) {
    Config cfg;
    cfg.db_path = path;
    cfg.seed_date = "2026-06-15";
    auto app = open_app(cfg, 1000);
    auto& db = *app->db;
    std::string d;
    // printf('%.6f') fixes how sums are written and ORDER BY id fixes concatenation order, so
    // equal data gives equal text.
    for (const char* q : {"SELECT COUNT(*) || ':' || printf('%.6f', SUM(gross)) || ':' || SUM(requests) || ':' || MIN(date) || ':' || MAX(date) FROM report_rows",
                          "SELECT group_concat(id || '=' || printf('%.6f', amount_local), ',') FROM (SELECT * FROM settlement_lines ORDER BY id)",
                          "SELECT group_concat(id || '=' || spend_micros, ',') FROM (SELECT * FROM spend_ledger ORDER BY id)",
                          "SELECT group_concat(enterprise_id || '=' || available_micros || '/' || pending_micros, ',') FROM (SELECT * FROM balances ORDER BY enterprise_id)"})
      d += db.query(q)[0].begin().value().get<std::string>() + "|";
    return d;
  };
  fs::path a = fs::temp_directory_path() / ("lumora-seed-a-" + std::to_string(getpid()) + ".db");
  fs::path b = fs::temp_directory_path() / ("lumora-seed-b-" + std::to_string(getpid()) + ".db");
  std::string da = digest(a.string()), db = digest(b.string());
  EXPECT_EQ(da, db);
  // The report rows must run from 2026-03-07 to 2026-06-14, the day before seed_date; the trailing
  // "|" pins this to the end of the first query's result.
  EXPECT_NE(da.find(":2026-03-07:2026-06-14|"), std::string::npos) << da;
  // SQLite's -wal and -shm side files are removed along with each database.
  for (auto& p : {a, b})
    for (auto suffix : {"", "-wal", "-shm"}) fs::remove(p.string() + suffix);
}

TEST(Process, SecondServerOnABusyPortExitsWithPortInUse) {
  fs::path dir = fs::temp_directory_path() / ("lumora-backend-port-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string db = (dir / "backend.db").string();
  const std::string bin = LUMORA_BACKEND_BIN;
  pid_t first = spawn({bin, "serve", "--port", "0", "--db", db, "--password-hash-iterations", "1000"}, dir / "out1.txt", dir / "err1.txt");
  int port = listening_port(dir / "err1.txt");
  ASSERT_GT(port, 0) << slurp(dir / "err1.txt");
  pid_t second = spawn({bin, "serve", "--port", std::to_string(port), "--db", db}, dir / "out2.txt", dir / "err2.txt");
  // The second server must give up with exit code 1 and name the busy port, and the first keeps
  // serving.
  EXPECT_EQ(wait_exit(second, 60), 1);
  std::string err = slurp(dir / "err2.txt");
  EXPECT_NE(err.find("port in use"), std::string::npos) << err;
  EXPECT_NE(err.find(":" + std::to_string(port)), std::string::npos) << err;
  // The first server keeps every connection.
  httplib::Client cli("127.0.0.1", port);
  auto r = cli.Get("/api/v1/auth/sso/enforce-status?company=Bluebird%20Games");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  kill(first, SIGTERM);
  EXPECT_EQ(wait_exit(first, 20), 0);
  // A bad hashing cost is refused before anything starts.
  pid_t bad = spawn({bin, "serve", "--port", "0", "--db", db, "--password-hash-iterations", "12x"}, dir / "out3.txt", dir / "err3.txt");
  // A non-numeric iteration count ends with exit code 2 before any server starts.
  EXPECT_EQ(wait_exit(bad, 20), 2);
  EXPECT_NE(slurp(dir / "err3.txt").find("--password-hash-iterations needs a number"), std::string::npos);
  fs::remove_all(dir);
}

TEST(Process, DevelopmentOriginsAreTrustedOnlyWhenNamed) {
  TestServer s;
  auto preflight = [&](const std::string& origin) {
    return s.call("OPTIONS", "/api/v1/users/me", nullptr, "", {{"Origin", origin}, {"Access-Control-Request-Method", "GET"}});
  };
  EXPECT_EQ(preflight("lumora://app").status, 204);
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, "", {{"Origin", "lumora://app"}}).header("Access-Control-Allow-Origin"), "lumora://app");
  for (const char* dev : {"http://localhost:5173", "http://127.0.0.1:5173", "http://localhost:4173", "http://127.0.0.1:4173"}) {
    EXPECT_EQ(preflight(dev).status, 403) << dev;
    EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, "", {{"Origin", dev}}).header("Access-Control-Allow-Origin"), "") << dev;
  }
  s.app().cfg.cors_origins.push_back("http://localhost:5173");  // what --cors-origin adds
  EXPECT_EQ(preflight("http://localhost:5173").status, 204);
  EXPECT_EQ(preflight("http://127.0.0.1:5173").status, 403);
}
