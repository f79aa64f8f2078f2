#include "framework/config.hpp"

#include <algorithm>

namespace lumora::fw {

bool WindowConfig::allows(std::string_view permission) const {
    return std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
}

const WindowConfig* AppConfig::window(std::string_view label) const {
    for (const auto& w : windows) {
        if (w.label == label) return &w;
    }
    return nullptr;
}

std::string AppConfig::console_origin() const {
    return dev_server_origin ? *dev_server_origin : std::string(kConsoleOrigin);
}

std::string AppConfig::console_url(const WindowConfig& window) const {
    return dev_server_url ? *dev_server_url : std::string(kConsoleOrigin) + "/" + window.url;
}

}  // namespace lumora::fw
