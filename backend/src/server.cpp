/*
 * Builds the App from the config and sets up an httplib server around it. open_app opens the
 * database, creates the schema and secrets, seeds demo data into a new database, and loads both
 * keys. configure_server installs the worker pool, socket options, a Host check that runs before
 * routing, CORS headers added after routing, preflight answers, JSON error bodies, the feature
 * route groups and finally a catch-all. Every handler holds the App by reference, so the App must
 * outlive the server. bind_failure repeats the bind with the same socket options to explain why
 * listening failed.
 */
#include "server.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "schema.hpp"
#include "seed.hpp"
#include "events.hpp"
#include "routing.hpp"
#include "routes_search.hpp"
#include "time_money.hpp"
#include "validation.hpp"
#include "worker_pool.hpp"

namespace lumora {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The desktop app's own origin. Development servers are trusted only when named with --cors-origin.
std::vector<std::string> default_cors_origins() { return {"lumora://app"}; }

std::unique_ptr<App> open_app(const Config& cfg, int password_iterations) {
  auto app = std::make_unique<App>();
  app->cfg = cfg;
  // Only a positive override replaces the configured cost; the default table of origins fills an
  // empty list.
  if (password_iterations > 0) app->cfg.password_iterations = password_iterations;
  if (app->cfg.cors_origins.empty()) app->cfg.cors_origins = default_cors_origins();
  app->db = std::make_unique<Db>(cfg.db_path);
  // Secrets are created before seeding and read only afterwards, so the keys loaded here exist
  // even on first start.
  bool fresh = ensure_schema(*app->db);
  ensure_secrets(*app->db);
  // Demo data goes only into a database whose schema was just created, using the possibly
  // overridden hashing cost.
  if (fresh) seed_demo_data(*app->db, cfg.seed_date.empty() ? today_utc() : cfg.seed_date, app->cfg.password_iterations);
  app->jwt_key = setting(*app->db, "auth.jwt_signing_key");
  app->seal_key = setting(*app->db, "vault.sealing_key");
  return app;
}

namespace {

// The match is exact and case-sensitive on the extension including its dot, so "LOGO.PNG" is sent
// as application/octet-stream.
std::string mime_for(const fs::path& p) {
  auto ext = p.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".woff2") return "font/woff2";
  if (ext == ".woff") return "font/woff";
  if (ext == ".webp") return "image/webp";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".wasm") return "application/wasm";
  return "application/octet-stream";
}

// Reads the whole file as bytes; false only when it cannot be opened.
bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

std::string bind_failure(const std::string& host, int port) {
  // Ask the system why, with the same address the server tried.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string where = host + ":" + std::to_string(port);
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
    return "cannot listen on " + where + ": unknown host";
  int err = 0;
  int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (fd < 0) err = errno;
  else {
    // The probe gets the same options as the server's sockets, so a port held only by TIME_WAIT
    // connections is not reported as in use.
    listen_socket_options(fd);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0) err = errno;
    close(fd);
  }
  freeaddrinfo(found);
  if (err == EADDRINUSE) return "cannot listen on " + where + ": port in use (is another lumora-backend running?)";
  if (err != 0) return "cannot listen on " + where + ": " + std::strerror(err);
  return "cannot listen on " + where;
}

void listen_socket_options(int fd) {
  // SO_REUSEADDR only: a restart may bind over connections in TIME_WAIT, but a second server
  // can never share the port (SO_REUSEPORT would split connections between two databases).
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void configure_server(httplib::Server& svr, App& app) {
  // httplib calls this to build its task queue; the pointer is also stored in app.pool.
  svr.new_task_queue = [&app] {
    auto* pool = new WorkerPool(kRequestWorkers);
    app.pool.store(pool);
    return pool;
  };
  svr.set_socket_options([](socket_t fd) { listen_socket_options(fd); });
  // Larger bodies end as 413, which the error handler below turns into a JSON message.
  svr.set_payload_max_length(app.cfg.max_body);
  svr.set_keep_alive_timeout(5);
  // Small JSON answers on kept-alive connections otherwise wait ~40 ms for Nagle + delayed ACK.
  svr.set_tcp_nodelay(true);

  // A request addressed to another name (a rebound DNS name above all) is refused before routing.
  svr.set_pre_routing_handler([&app](const httplib::Request& req, httplib::Response& res) {
    // Unhandled lets routing go on; any other Host is answered 421 without reaching a route.
    if (host_allowed(req.get_header_value("Host"), app.cfg.allowed_hosts)) return httplib::Server::HandlerResponse::Unhandled;
    write_error(res, 421,
                "this service does not answer for the host name in the request; it answers for 127.0.0.1, localhost, [::1]"
                " and the names given with --allowed-host");
    return httplib::Server::HandlerResponse::Handled;
  });

  // CORS: echo only listed origins, always with credentials; never a wildcard.
  svr.set_post_routing_handler([&app](const httplib::Request& req, httplib::Response& res) {
    // Set on every response, with or without an Origin header.
    res.set_header("X-Content-Type-Options", "nosniff");
    std::string origin = req.get_header_value("Origin");
    if (origin.empty()) return;
    for (const auto& o : app.cfg.cors_origins)
      if (o == origin) {
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Access-Control-Allow-Credentials", "true");
        res.set_header("Vary", "Origin");
        break;
      }
  });
  // Preflight for any path: an unlisted origin gets 403; a listed one gets 204 and may cache the
  // answer for 600 seconds. The allow-origin headers come from the post-routing handler.
  svr.Options(R"(.*)", [&app](const httplib::Request& req, httplib::Response& res) {
    std::string origin = req.get_header_value("Origin");
    bool ok = false;
    for (const auto& o : app.cfg.cors_origins) ok = ok || o == origin;
    if (!ok) {
      write_error(res, 403, "origin not allowed");
      return;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, X-Enterprise-Id");
    res.set_header("Access-Control-Max-Age", "600");
  });

  svr.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // A body already written by a route, such as a write_error reply, is kept as is.
    if (!res.body.empty()) return;
    std::string msg;
    switch (res.status) {
      case 404: msg = "no such route: " + req.method + " " + req.path; break;
      case 413: msg = "request body is too large"; break;
      case 400: msg = "malformed request"; break;
      case 405: msg = "method not allowed"; break;
      default: msg = "request failed";
    }
    write_error(res, res.status, msg);
  });
  // Any exception becomes a generic 500; its detail is never sent.
  svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    write_error(res, 500, "internal error");
  });

  // These groups are registered before the catch-all patterns at the end, so their routes are
  // tried first.
  register_auth_routes(svr, app);
  register_user_routes(svr, app);
  register_report_routes(svr, app);
  register_supply_routes(svr, app);
  register_finance_routes(svr, app);
  register_dsp_routes(svr, app);
  register_ops_routes(svr, app);
  register_search_routes(svr, app);

  // Anything else under /api answers a JSON 404; other paths serve the built console when given.
  auto fallback = [&app](const httplib::Request& req, httplib::Response& res) {
    // "/api" and "/api/..." always get JSON 404 here, while a path such as "/apix" falls through
    // to the console.
    if (req.path == "/api" || req.path.rfind("/api/", 0) == 0) {
      write_error(res, 404, "no such route: " + req.method + " " + req.path);
      return;
    }
    if (app.cfg.console_dir.empty() || req.method != "GET") {
      write_error(res, 404, "no such route: " + req.method + " " + req.path);
      return;
    }
    fs::path root = fs::weakly_canonical(app.cfg.console_dir);
    std::string rel = req.path.substr(1);
    fs::path target;
    // Paths containing ".." or a backslash are refused outright; others must still resolve inside
    // the canonical root, checked as a string prefix.
    bool safe = rel.find("..") == std::string::npos && rel.find('\\') == std::string::npos;
    if (safe && !rel.empty()) {
      target = fs::weakly_canonical(root / rel);
      auto r = root.string();
      if (target.string().compare(0, r.size(), r) != 0) safe = false;
    }
    std::string content;
    // "/" leaves rel empty, so it skips this branch and gets index.html.
    if (safe && !rel.empty() && fs::is_regular_file(target) && read_file(target, content)) {
      res.set_content(content, mime_for(target));
      // Files under assets/ are cached for a year as immutable.
      if (rel.rfind("assets/", 0) == 0) res.set_header("Cache-Control", "public, max-age=31536000, immutable");
      return;
    }
    // Any unknown GET path is answered with index.html, marked no-cache so a new build is picked
    // up.
    if (read_file(root / "index.html", content)) {
      res.set_content(content, "text/html; charset=utf-8");
      res.set_header("Cache-Control", "no-cache");
      return;
    }
    write_error(res, 404, "console files not found");
  };
  // The same fallback is registered for every method; only GET can serve files.
  svr.Get(R"(.*)", fallback);
  svr.Post(R"(.*)", fallback);
  svr.Put(R"(.*)", fallback);
  svr.Patch(R"(.*)", fallback);
  svr.Delete(R"(.*)", fallback);
}

}  // namespace lumora
