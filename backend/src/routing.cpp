/*
 * Wraps each API handler so it is served under /api/v1 with a product tag, run under the database
 * mutex for reads, inside a transaction for writes, or under its own locking, and then has its
 * JSON result or thrown error turned into a response. After-commit callbacks queued on the context
 * run only once the handler has returned without throwing. Every error answer has the shape
 * {"message": ...}, with ApiError choosing its status, JSON exceptions giving 400 and anything
 * else 500. Host headers are checked against loopback names plus configured extras.
 */
#include "routing.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace lumora {

using json = nlohmann::json;

// ---------------- routing ----------------
namespace {
// Text that came from the request may hold bytes that are not UTF-8; they are answered as U+FFFD
// instead of failing the whole answer.
std::string json_text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The unsigned char cast keeps tolower defined for bytes above 127; only ASCII letters change.
std::string lower(std::string_view s) {
  std::string o(s);
  for (auto& ch : o) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return o;
}

// A host name without the brackets of an IPv6 literal.
std::string_view unbracketed(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
  return name;
}

}  // namespace

// Route patterns under /monetization/ or /audit-logs/ are tagged "monetization", e.g.
// "/audit-logs/export"; every other pattern gets an empty tag.
std::string_view product_of_route(std::string_view pattern) {
  for (std::string_view prefix : {"/monetization/", "/audit-logs/"})
    if (pattern.substr(0, prefix.size()) == prefix) return "monetization";
  return "";
}

bool host_allowed(std::string_view host_header, const std::vector<std::string>& extra_names) {
  std::string_view name = host_header, port;
  // A bracketed IPv6 literal such as "[::1]:8080" splits at the closing bracket into "[::1]" and
  // ":8080"; a missing bracket refuses the header.
  if (!name.empty() && name.front() == '[') {
    auto close = name.find(']');
    if (close == std::string_view::npos) return false;
    port = name.substr(close + 1);
    name = name.substr(0, close + 1);
  } else if (auto colon = name.find(':'); colon != std::string_view::npos) {
    port = name.substr(colon);
    name = name.substr(0, colon);
  }
  if (!port.empty()) {
    // A port must be a colon followed by one to five digits.
    if (port.front() != ':' || port.size() < 2 || port.size() > 6) return false;
    if (!std::all_of(port.begin() + 1, port.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return false;
  }
  name = unbracketed(name);
  if (name.empty()) return false;
  // Matching is case-insensitive: "LocalHost:3000" passes as "localhost".
  const std::string wanted = lower(name);
  for (std::string_view known : {"127.0.0.1", "localhost", "::1"})
    if (wanted == known) return true;
  for (const auto& extra : extra_names)
    if (wanted == lower(unbracketed(extra))) return true;
  return false;
}

void write_error(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(json_text(json{{"message", message}}), "application/json");
}

void require_room(std::int64_t held, int cap, const std::string& per_owner, const std::string& remedy) {
  // Refuses once held reaches the cap: with cap 5, four held pass and five held throw 409.
  if (held < cap) return;
  throw ApiError(409, "limit reached: at most " + std::to_string(cap) + " " + per_owner + "; " + remedy);
}

void route(httplib::Server& svr, App& app, Method m, const std::string& pattern, Handler h, DbLock lock) {
  const std::string full = "/api/v1" + pattern;
  const std::string product(product_of_route(pattern));
  // app is captured by reference, so it must outlive the server that keeps this handler.
  auto fn = [&app, h, m, lock, product](const httplib::Request& req, httplib::Response& res) {
    Ctx c(app, req, res);
    c.gated_product = product;
    try {
      json out;
      // ByHandler leaves all locking to the handler itself.
      if (lock == DbLock::ByHandler) {
        out = h(c);
      } else if (m == Method::Get) {
        std::lock_guard lk(app.db->mutex());
        out = h(c);
      } else {
        Tx tx(*app.db);
        out = h(c);
        // Reached only when the handler returns; a throw skips the commit and the after-commit
        // callbacks.
        tx.commit();
      }
      // Runs after the lock or transaction scope has closed, so callbacks publish without holding
      // the database.
      for (auto& f : c.after_commit) f();
      // A handler that wrote the body itself keeps it; only the status is applied.
      if (!res.body.empty()) {
        res.status = c.status;
        return;
      }
      res.status = c.status;
      if (c.status == 204) return;
      res.set_content(json_text(out), "application/json");
    } catch (const ApiError& e) {
      // Cleared first so a body partly written by the handler is not sent along with the error.
      res.body.clear();
      write_error(res, e.status, e.what());
    } catch (const json::exception& e) {
      // The library's own text names internal types and offsets; the client gets a plain message.
      std::cerr << "[backend] " << req.method << " " << req.path << " rejected: " << e.what() << "\n";
      res.body.clear();
      write_error(res, 400, "invalid request: a field has the wrong type or shape");
    } catch (const std::exception& e) {
      std::cerr << "[backend] " << req.method << " " << req.path << " failed: " << e.what() << "\n";
      res.body.clear();
      write_error(res, 500, "internal error");
    }
  };
  switch (m) {
    case Method::Get: svr.Get(full, fn); break;
    case Method::Post: svr.Post(full, fn); break;
    case Method::Put: svr.Put(full, fn); break;
    case Method::Patch: svr.Patch(full, fn); break;
    case Method::Delete: svr.Delete(full, fn); break;
  }
}

}  // namespace lumora
