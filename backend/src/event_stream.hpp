#pragma once
#include <httplib.h>

#include "context.hpp"

namespace lumora {
// GET /api/v1/notifications/stream: the caller's notifications as server-sent events.
void register_event_stream(httplib::Server& svr, App& app);
}  // namespace lumora
