#pragma once
#include <memory>

#include "context.hpp"

namespace lumora {

// Workers for ordinary requests; event streams get workers of their own on top.
constexpr std::size_t kRequestWorkers = 32;

// Opens (and on first start creates and seeds) the database and loads the secrets.
// A positive `password_iterations` overrides cfg.password_iterations (tests keep hashing cheap).
std::unique_ptr<App> open_app(const Config& cfg, int password_iterations = 0);
// Installs CORS, error answers, every route and (optionally) the console files.
void configure_server(httplib::Server& svr, App& app);
std::vector<std::string> default_cors_origins();
// The options of the listening socket (address reuse for restarts, never port sharing).
void listen_socket_options(int fd);
// Why binding host:port failed, in words; names a port in use as such.
std::string bind_failure(const std::string& host, int port);

}  // namespace lumora
