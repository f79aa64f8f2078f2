#pragma once
// One search over the named objects a caller may see (apps, inventory, campaigns, money, keys),
// for jumping straight to an object by part of its name or id.
#include <httplib.h>

#include "context.hpp"

namespace lumora {

void register_search_routes(httplib::Server& svr, App& app);

}  // namespace lumora
