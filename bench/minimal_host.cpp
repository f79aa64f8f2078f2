// The floor for the host's start-up and memory: the least a GTK 3 + WebKitGTK 4.1
// program must do to show the same embedded console files from the same lumora://app
// scheme (one window, one web view, the scheme handler). Built by scripts/bench only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "framework/assets.hpp"

namespace lumora {
// Declared here with no body in this file; the table it returns is the set of embedded console
// files that serve looks up by path.
std::span<const fw::EmbeddedAsset> console_assets();
}

// Set once in main before the scheme handler is registered, and read by serve on every request, so
// it must point to a table that lives until the loop ends.
static lumora::fw::AssetTable* table;
// The single web view, created in main; automation_view hands this same view back for every
// automation session.
static WebKitWebView* view;

// A path the table does not resolve finishes the request with G_IO_ERROR_NOT_FOUND; otherwise the
// body goes to WebKit with its content type.
static void serve(WebKitURISchemeRequest* request, gpointer) {
    auto served = table->resolve(webkit_uri_scheme_request_get_path(request));
    if (!served) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The body is moved to the heap so it outlives this call: the GBytes free function deletes the
    // string only when the last reference to the bytes is dropped.
    auto* body = new std::string(std::move(served.value().body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                     served.value().content_type.c_str());
    // Dropping both references here is safe for the body, since the memory stream keeps its own
    // reference to the bytes until WebKit has read them.
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer) { return view; }
// Each new automation session gets the handler, so a driver asking for a web view always receives
// the existing one.
static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), nullptr);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // Static, so the table outlives gtk_main and every request serve answers.
    static lumora::fw::AssetTable assets(lumora::console_assets());
    table = &assets;
    // Only the variable's presence counts; any value, even an empty one, turns automation on.
    bool automation = g_getenv("LUMORA_AUTOMATION") != nullptr;
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "lumora", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "lumora");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "lumora");
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), nullptr);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // The automation flag is given at construction, together with the shared context that carries
    // the lumora scheme.
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "is-controlled-by-automation", automation, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_uri(view, "lumora://app/index.html");
    gtk_widget_show_all(window);
    // Runs until the window is destroyed, whose handler calls gtk_main_quit.
    gtk_main();
}
