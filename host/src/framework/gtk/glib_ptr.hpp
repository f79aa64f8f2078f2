#pragma once
// Owners for GLib, GObject and WebKit values: each one frees its value with the
// function GLib prescribes when it goes out of scope, so no early return leaks a
// value and nothing is freed twice.
//
//   GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
//   GCharPtr dir(g_build_filename(...));
//   GPtr<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(...));
//   GErrorOut error;  if (!g_app_info_launch_default_for_uri(uri, nullptr, error.out())) ... error.message()
#include <glib-object.h>

#include <memory>
#include <string>

namespace lumora::fw::gtk {

// Calls `Free` on a value that is not null.
template <auto Free>
struct GFreeWith {
    template <class T>
    void operator()(T* value) const {
        if (value) Free(value);
    }
};

// A value of type T freed with `Free` (g_bytes_unref, webkit_user_script_unref, ...).
template <class T, auto Free>
using GPtr = std::unique_ptr<T, GFreeWith<Free>>;

// A GObject holding one reference of its own.
template <class T>
using GObjectPtr = GPtr<T, g_object_unref>;

// A string allocated by GLib (g_free).
using GCharPtr = GPtr<gchar, g_free>;

// A null-terminated string list allocated by GLib (g_strfreev).
using GStrvPtr = GPtr<gchar*, g_strfreev>;

// A GError out-parameter: pass out() to the call, read message() after it failed.
class GErrorOut {
public:
    GErrorOut() = default;
    GErrorOut(const GErrorOut&) = delete;
    GErrorOut& operator=(const GErrorOut&) = delete;
    ~GErrorOut() { g_clear_error(&error_); }

    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    std::string message() const { return error_ ? error_->message : "unknown error"; }

private:
    GError* error_ = nullptr;
};

}  // namespace lumora::fw::gtk
