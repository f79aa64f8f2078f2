#include "routing.hpp"

#include <iostream>

namespace lumora {

using json = nlohmann::json;

// ---------------- routing ----------------
namespace {
// Text that came from the request may hold bytes that are not UTF-8; they are answered as U+FFFD
// instead of failing the whole answer.
std::string json_text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

void write_error(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(json_text(json{{"message", message}}), "application/json");
}

void route(httplib::Server& svr, App& app, Method m, const std::string& pattern, Handler h, DbLock lock) {
  const std::string full = "/api/v1" + pattern;
  auto fn = [&app, h, m, lock](const httplib::Request& req, httplib::Response& res) {
    Ctx c(app, req, res);
    try {
      json out;
      if (lock == DbLock::ByHandler) {
        out = h(c);
      } else if (m == Method::Get) {
        std::lock_guard lk(app.db->mutex());
        out = h(c);
      } else {
        Tx tx(*app.db);
        out = h(c);
        tx.commit();
      }
      for (auto& f : c.after_commit) f();
      if (!res.body.empty()) {
        res.status = c.status;
        return;
      }
      res.status = c.status;
      if (c.status == 204) return;
      res.set_content(json_text(out), "application/json");
    } catch (const ApiError& e) {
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
