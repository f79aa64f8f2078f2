#pragma once
// Route registration: every /api/v1 handler runs through one wrapper that turns errors into
// JSON answers and keeps a refused change from being stored.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The product whose rule guards a route, from its pattern: the monetization API and the audit
// trail (the console reaches both only past its product gate). Identity, profile, notifications
// and platform routes are not product routes: a refused account still signs in and out there.
std::string_view product_of_route(std::string_view pattern);

// Whether a request's Host header names this service: one of the loopback names (127.0.0.1,
// localhost, [::1]) or a configured name, with or without a port, letters in any case. Anything
// else (a rebound DNS name, a missing header) is refused, so pages of other sites cannot reach
// the service through a name that resolves to it.
bool host_allowed(std::string_view host_header, const std::vector<std::string>& extra_names);

// An error answer as every route gives it: the status and {"message": ...}.
void write_error(httplib::Response& res, int status, const std::string& message);

// 409 naming the cap when an owner already holds `cap` objects of a kind, e.g.
// "at most 50 webhooks per enterprise; delete one before creating another".
void require_room(std::int64_t held, int cap, const std::string& per_owner, const std::string& remedy);

// Route modules.
void register_auth_routes(httplib::Server&, App&);
void register_user_routes(httplib::Server&, App&);
void register_report_routes(httplib::Server&, App&);
void register_supply_routes(httplib::Server&, App&);
void register_finance_routes(httplib::Server&, App&);
void register_dsp_routes(httplib::Server&, App&);
void register_ops_routes(httplib::Server&, App&);

}  // namespace lumora
