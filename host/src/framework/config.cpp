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

namespace {

// The image service of the avatar dialog's preset gallery.
constexpr std::string_view kAvatarGalleryOrigin = "https://api.dicebear.com";

}  // namespace

std::string console_content_security_policy(const AppConfig& config) {
    if (config.content_security_policy) return *config.content_security_policy;
    const std::string api = config.api_origin.empty() ? std::string() : " " + config.api_origin;
    // style-src allows inline styles: the component libraries set style attributes in
    // markup and insert <style> elements at run time (toasts, motion, overlays), and
    // without them the console renders unstyled. Scripts stay limited to the files.
    // Images: the console's own files, the preview of a picture being uploaded (blob:),
    // the preset gallery and uploaded avatars (served by the API); nothing else. Forms
    // may post only to the console itself.
    return "default-src 'self'; "
           "script-src 'self'; "
           "style-src 'self' 'unsafe-inline'; "
           "img-src 'self' blob: " + std::string(kAvatarGalleryOrigin) + api + "; "
           "font-src 'self' data:; "
           "connect-src 'self'" + api + "; "
           "worker-src 'self' blob:; "
           "object-src 'none'; "
           "base-uri 'none'; "
           "form-action 'self'; "
           "frame-ancestors 'none'";
}

std::string AppConfig::console_url(const WindowConfig& window) const {
    return dev_server_url ? *dev_server_url : std::string(kConsoleOrigin) + "/" + window.url;
}

}  // namespace lumora::fw
