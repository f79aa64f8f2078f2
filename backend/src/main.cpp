// lumora-backend: the reference backend service.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <thread>

#include "auth_tokens.hpp"
#include "crypto.hpp"
#include "server.hpp"
#include "time_money.hpp"
#include "webhook_sender.hpp"

namespace {

// Printed for a missing or unknown command or option, before exiting with status 2.
void usage() {
  std::cerr << "usage:\n"
               "  lumora-backend serve [--port 8787] [--host 127.0.0.1] [--db FILE] [--console DIR] [--cors-origin ORIGIN]...\n"
               "                       [--password-hash-iterations N] [--allow-private-webhook-targets] [--allowed-host NAME]...\n"
               "                       [--webhook-workers 4] [--webhook-deadline-seconds 10]\n"
               "      (LUMORA_ALLOWED_HOSTS: host names, comma-separated, served besides 127.0.0.1, localhost and [::1])\n"
               "  lumora-backend issue-handoff --user NAME [--company COMPANY] [--db FILE]\n";
}

// Prefers XDG_DATA_HOME, then HOME's .local/share. If neither is set, the file is relative to the
// working directory.
std::string default_db() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lumora/backend.db";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/lumora/backend.db";
  return "lumora-backend.db";
}

// A whole decimal number filling the text, or 0 (which no numeric option accepts).
int whole_number(const std::string& text) {
  // The parsed length must cover the whole text, so "12x" stops after 2 of 3 characters and yields
  // 0. Text that is not a number or overflows int throws, which also yields 0.
  try {
    std::size_t used = 0;
    int n = std::stoi(text, &used);
    return used == text.size() ? n : 0;
  } catch (...) {
    return 0;
  }
}

// Lowering the cost is for tests that sign in many times; the default follows current guidance.
bool parse_hash_cost(const std::string& text, lumora::Config& cfg) {
  // A failed parse gives 0, and the range check rejects it together with out-of-range numbers.
  int n = whole_number(text);
  if (n < lumora::crypto::kMinPasswordIterations || n > lumora::crypto::kMaxPasswordIterations) {
    std::cerr << "--password-hash-iterations needs a number from " << lumora::crypto::kMinPasswordIterations << " to "
              << lumora::crypto::kMaxPasswordIterations << "\n";
    return false;
  }
  cfg.password_iterations = n;
  return true;
}

// A host name (or IP literal) requests may be addressed to, without a port.
bool add_allowed_host(const std::string& text, lumora::Config& cfg) {
  // Dot-separated labels of letters, digits and inner hyphens. A scheme or path fails this
  // pattern, and the second pattern accepts only hex digits, dots and colons with optional
  // brackets, with at least one colon.
  static const std::regex name(R"(^([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$)");
  static const std::regex ipv6(R"(^\[?[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*\]?$)");
  if (!std::regex_match(text, name) && !std::regex_match(text, ipv6)) {
    std::cerr << "allowed host \"" << text << "\" is not a host name (give the name alone, without scheme or port)\n";
    return false;
  }
  cfg.allowed_hosts.push_back(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return 2;
  }
  std::string cmd = argv[1];
  lumora::Config cfg;
  // The environment is read before the options, so a --password-hash-iterations option overrides
  // it. Allowed hosts from both sources are kept together.
  if (const char* cost = std::getenv("LUMORA_PASSWORD_HASH_ITERATIONS"); cost && *cost && !parse_hash_cost(cost, cfg)) return 2;
  if (const char* hosts = std::getenv("LUMORA_ALLOWED_HOSTS"); hosts && *hosts) {
    std::string all = hosts;
    // Using <= keeps the text after the last comma. When no comma is left, find gives npos, min
    // turns it into the length, and pos moves past the end to stop. For "a, b," the pieces are
    // "a", "b" and an empty one that is skipped.
    for (std::size_t pos = 0; pos <= all.size();) {
      auto end = std::min(all.find(',', pos), all.size());
      std::string one = all.substr(pos, end - pos);
      // A piece made only of spaces is cleared by the first erase, and the second erase then
      // leaves it empty.
      one.erase(0, one.find_first_not_of(' '));
      one.erase(one.find_last_not_of(' ') + 1);
      if (!one.empty() && !add_allowed_host(one, cfg)) return 2;
      pos = end + 1;
    }
  }
  std::string user, company;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and advances i past it; with no value left,
    // the process exits with status 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--port") {
      try {
        cfg.port = std::stoi(next());
      } catch (...) {
        std::cerr << "--port needs a number\n";
        return 2;
      }
    } else if (a == "--password-hash-iterations") {
      if (!parse_hash_cost(next(), cfg)) return 2;
    } else if (a == "--host") cfg.host = next();
    else if (a == "--db") cfg.db_path = next();
    else if (a == "--console") cfg.console_dir = next();
    else if (a == "--cors-origin") cfg.cors_origins.push_back(next());
    else if (a == "--seed-date") cfg.seed_date = next();
    else if (a == "--allow-private-webhook-targets") cfg.allow_private_webhook_targets = true;  // tests with a local receiver
    else if (a == "--webhook-workers" || a == "--webhook-deadline-seconds") {
      const bool workers = a == "--webhook-workers";
      const int most = workers ? 64 : 300;
      // Both options share this check: 1 to 64 workers and 1 to 300 seconds, and a non-number
      // becomes 0 and fails it.
      int n = whole_number(next());
      if (n < 1 || n > most) {
        std::cerr << a << " needs a number from 1 to " << most << "\n";
        return 2;
      }
      if (workers) cfg.webhook_workers = n;
      else cfg.webhook_deadline_s = n;
    }
    else if (a == "--allowed-host") {
      if (!add_allowed_host(next(), cfg)) return 2;
    }
    else if (a == "--user") user = next();
    else if (a == "--company") company = next();
    else {
      std::cerr << "unknown option " << a << "\n";
      usage();
      return 2;
    }
  }
  // Defaults are applied only after every option, so --db always wins.
  if (cfg.db_path.empty()) cfg.db_path = default_db();
  // Listening on one named address means clients reach the service by that name.
  if (cfg.host != "0.0.0.0" && cfg.host != "::" && !cfg.host.empty()) cfg.allowed_hosts.push_back(cfg.host);
  // The store creates a missing database folder itself, for its owner only.
  if (!cfg.cors_origins.empty()) {
    // Given origins are kept and the built-in defaults are placed before them; with no
    // --cors-origin the list stays empty.
    auto defaults = lumora::default_cors_origins();
    cfg.cors_origins.insert(cfg.cors_origins.begin(), defaults.begin(), defaults.end());
  }
  // The seed date is checked after parsing, so the option's position on the command line does not
  // matter.
  if (!cfg.seed_date.empty() && !lumora::valid_date(cfg.seed_date)) {
    std::cerr << "--seed-date must be YYYY-MM-DD\n";
    return 2;
  }

  try {
    // issue-handoff opens the store, looks the user up by name and optional company, prints one
    // ticket and exits without serving.
    if (cmd == "issue-handoff") {
      if (user.empty()) {
        usage();
        return 2;
      }
      auto app = lumora::open_app(cfg);
      auto u = lumora::find_user_for_cli(*app->db, user, company);
      if (!u) {
        std::cerr << "no such user: " << user << "\n";
        return 1;
      }
      std::cout << lumora::issue_ticket(*app->db, "handoff", (*u)["id"], 60) << std::endl;
      return 0;
    }
    if (cmd != "serve") {
      usage();
      return 2;
    }
    // Signals go to one waiting thread so that every worker keeps running until stop.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The mask is set before the store, server or workers start, since threads inherit their
    // creator's signal mask. That leaves sigwait in the waiter as the only receiver of SIGINT and
    // SIGTERM.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A write to a closed connection then fails with an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    auto app = lumora::open_app(cfg);
    httplib::Server svr;
    lumora::configure_server(svr, *app);
    // --port 0 picks a free port; the line below tells which.
    const int requested_port = cfg.port;
    // bind_to_any_port returns the chosen port or a negative value, and a failed fixed bind is
    // marked -1. The requested port is kept for the error message.
    if (cfg.port == 0) cfg.port = svr.bind_to_any_port(cfg.host);
    else if (!svr.bind_to_port(cfg.host, cfg.port)) cfg.port = -1;
    if (cfg.port <= 0) {
      std::cerr << "lumora-backend: " << lumora::bind_failure(cfg.host, requested_port) << "\n";
      return 1;
    }
    if (!cfg.console_dir.empty()) {
      // The console served from here may be opened under either loopback name.
      app->cfg.cors_origins.push_back("http://127.0.0.1:" + std::to_string(cfg.port));
      app->cfg.cors_origins.push_back("http://localhost:" + std::to_string(cfg.port));
    }
    lumora::WebhookSender sender(*app);
    // On a signal the hub closes first so that open event streams stop waiting, and then the
    // server stops.
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&set, &sig);
      app->hub.close_all();
      svr.stop();
    });
    std::cerr << "lumora-backend listening on http://" << cfg.host << ":" << cfg.port << " (database " << cfg.db_path << ")\n";
    svr.listen_after_bind();
    // stop() may also come from elsewhere; make sure the waiter ends.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    sender.stop();
    std::cerr << "lumora-backend stopped\n";
    return 0;
  } catch (const lumora::ApiError& e) {
    std::cerr << "lumora-backend: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "lumora-backend: " << e.what() << "\n";
    return 1;
  }
}
