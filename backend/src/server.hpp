#pragma once
#include <memory>

#include "context.hpp"

namespace lumora {

// Opens (and on first start creates and seeds) the database and loads the secrets.
std::unique_ptr<App> open_app(const Config& cfg, int password_iterations = 120000);
// Installs CORS, error answers, every route and (optionally) the console files.
void configure_server(httplib::Server& svr, App& app);
std::vector<std::string> default_cors_origins();

}  // namespace lumora
