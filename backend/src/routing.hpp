#pragma once
// Route registration: every /api/v1 handler runs through one wrapper that turns errors into
// JSON answers and keeps a refused change from being stored.
#include <functional>
#include <string>

#include <httplib.h>

#include "context.hpp"

namespace lumora {

using Handler = std::function<nlohmann::json(Ctx&)>;
enum class Method { Get, Post, Put, Patch, Delete };
// Who holds the database lock while a handler runs: the route (reads under the lock, changes in
// one transaction), or the handler itself, for work that must not hold up other requests (such
// as deliberately slow password hashing) and takes the lock only around its queries.
enum class DbLock { ByRoute, ByHandler };
// Registers an /api/v1 route. With DbLock::ByRoute, mutating methods run inside one transaction
// that rolls back on any error, so a refused request changes nothing.
void route(httplib::Server& svr, App& app, Method m, const std::string& pattern, Handler h,
           DbLock lock = DbLock::ByRoute);

// An error answer as every route gives it: the status and {"message": ...}.
void write_error(httplib::Response& res, int status, const std::string& message);

// Route modules.
void register_auth_routes(httplib::Server&, App&);
void register_user_routes(httplib::Server&, App&);
void register_report_routes(httplib::Server&, App&);
void register_supply_routes(httplib::Server&, App&);
void register_finance_routes(httplib::Server&, App&);
void register_dsp_routes(httplib::Server&, App&);
void register_ops_routes(httplib::Server&, App&);

}  // namespace lumora
