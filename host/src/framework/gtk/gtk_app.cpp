// The GTK 3 + WebKitGTK 4.1 backend of the framework layer.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/app_builder.hpp"
#include "framework/bridge.hpp"
#include "framework/bridge_scripts.hpp"
#include "framework/gtk/glib_ptr.hpp"
#include "framework/gtk/gtk_window.hpp"
#include "framework/gtk/single_instance.hpp"

namespace lumora::fw {

namespace gtk {
namespace {

// Declared ahead so EventHub can hold a pointer back to the application.
class GtkApp;

// Shared between the application and every emitter handed out: emitters outlive
// the application safely because it clears `app` (under the mutex) when it ends.
struct EventHub {
    // Guards `app`: the destructor clears it and deliver_event reads it, both under this lock.
    std::mutex mutex;
    // Null once the application has been destroyed; queued events then find no one to deliver to.
    GtkApp* app = nullptr;
};

// One emitted event on its way to the main loop, allocated by post_event and freed by GLib's
// destroy callback. It keeps its own reference to the hub, so the hub outlives the event even
// after every emitter and the application are gone.
struct PendingEvent {
    std::shared_ptr<EventHub> hub;
    std::string name;
    std::string payload;
};

// Runs one GtkApplication whose only window is the one labelled "main", holding a single WebKit
// view. The window and view exist only after the first local command line has started the primary
// instance.
class GtkApp final : public AppHandle {
public:
    // bridge_ and navigation_ are built from config_, which is declared before them and so is
    // already moved in. bridge_ gets the "main" entry of config_.windows, or null when the list
    // has none.
    GtkApp(AppConfig config, std::span<const EmbeddedAsset> files, CommandHandler commands, SetupStep setup,
           std::optional<SecondLaunchHandler> second_launch, bool shell)
        : config_(std::move(config)),
          assets_(files),
          commands_(std::move(commands)),
          setup_(std::move(setup)),
          second_launch_(std::move(second_launch)),
          shell_(shell),
          bridge_(config_, config_.window("main"), shell),
          navigation_(config_, shell),
          content_security_policy_(console_content_security_policy(config_)),
          hub_(std::make_shared<EventHub>()) {
        // From here on, emitters reach the application only through the hub.
        hub_->app = this;
    }

    // Clears the hub first, so an event still queued in the main loop finds no application.
    ~GtkApp() override {
        {
            std::lock_guard lock(hub_->mutex);
            hub_->app = nullptr;
        }
        // Releases the GtkApplication before any other member is destroyed.
        gtk_app_.reset();
    }

    Result<int> run(int argc, char** argv);

    // AppHandle
    Window* window(std::string_view label) override {
        // Only "main" is known. The result is null before the window is created and after it is
        // destroyed.
        if (label != "main" || !main_window_) return nullptr;
        return main_window_.get();
    }
    void on_window_event(std::string_view label, std::function<void(Window&, WindowEvent)> handler) override {
        // Handlers for any other label are dropped. Handlers that are kept are called in order of
        // registration.
        if (label == "main") window_handlers_.push_back(std::move(handler));
    }
    // Goes through the same hub path as the emitters, so the event is delivered on the main
    // context.
    void emit(const std::string& name, const nlohmann::json& payload) override { post_event(hub_, name, payload); }
    std::function<void(const std::string&, const nlohmann::json&)> event_emitter() override {
        // The returned function keeps only the hub, not the application. It may be called from any
        // thread and after the application has ended; events then go nowhere.
        return [hub = hub_](const std::string& name, const nlohmann::json& payload) {
            post_event(hub, name, payload);
        };
    }
    const std::vector<std::string>& args() const override { return args_; }
    const AppConfig& config() const override { return config_; }

private:
    // Serializes the payload at once, escaping non-ASCII characters and replacing invalid UTF-8
    // instead of throwing. It then hands the event to the default main context, and GLib frees it
    // with the given callback once deliver_event has run.
    static void post_event(const std::shared_ptr<EventHub>& hub, const std::string& name,
                           const nlohmann::json& payload) {
        auto* event = new PendingEvent{
            hub, name, payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace)};
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &GtkApp::deliver_event, event,
                                   [](gpointer p) { delete static_cast<PendingEvent*>(p); });
    }
    // Reads the application under the hub's lock and delivers without holding it. G_SOURCE_REMOVE
    // makes this a one-shot call.
    static gboolean deliver_event(gpointer data) {
        auto* event = static_cast<PendingEvent*>(data);
        GtkApp* app = nullptr;
        {
            std::lock_guard lock(event->hub->mutex);
            app = event->hub->app;
        }
        // We are on the main thread, the only one that ends the application.
        if (app) app->deliver(event->name, event->payload);
        return G_SOURCE_REMOVE;
    }
    void deliver(const std::string& name, const std::string& payload);

    bool showing_console() const;
    Result<void> start_primary();
    void create_main_window(const WindowConfig& wc);
    GObjectPtr<WebKitWebContext> create_web_context();
    void handle_remote_launch(std::vector<std::string> args, std::string cwd);

    // GLib and WebKit callbacks: static, each receiving this GtkApp as the user data given to its
    // g_signal_connect below.
    static int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer self);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    // The address the view shows now; null before the view exists and after the window is
    // destroyed.
    const char* page_uri() const { return view_ ? webkit_web_view_get_uri(view_) : nullptr; }

    void window_event(WindowEvent event);
    std::string answer(const std::string& message_text);
    GApplication* application() const { return G_APPLICATION(gtk_app_.get()); }

    // Declared first because the constructor's initializer list reads it for bridge_ and
    // navigation_.
    AppConfig config_;
    AssetTable assets_;
    CommandHandler commands_;
    SetupStep setup_;
    std::optional<SecondLaunchHandler> second_launch_;
    bool shell_;
    // The bridge's rules for the console in the main window.
    Bridge bridge_;
    // Where the view may go, what it may save and which page may use the clipboard.
    NavigationPolicy navigation_;
    // Computed once from config_ and sent with every embedded console file.
    std::string content_security_policy_;
    std::shared_ptr<EventHub> hub_;
    // Copied from the configuration in run(). create_web_context and the view's construction read
    // it.
    bool automation_ = false;

    GObjectPtr<GtkApplication> gtk_app_;
    // A single-instance lock, used only when the application registered without a D-Bus
    // connection.
    FallbackSingleInstance fallback_;
    // Set by the first local command line; every later or remote one counts as a second launch.
    bool started_ = false;
    // The setup step's failure, which run() returns after the main loop ends.
    std::optional<std::string> start_error_;
    // The primary launch's arguments, without the program name.
    std::vector<std::string> args_;

    // Borrowed pointers into GTK's widget tree, all cleared by the window's destroy handler.
    // main_window_ wraps the same window.
    GtkWindow* gtk_window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<GtkHostWindow> main_window_;
    std::vector<std::function<void(Window&, WindowEvent)>> window_handlers_;
    // The last position reported as Moved. A configure event caused only by a resize keeps the
    // position and raises nothing.
    std::optional<std::pair<int, int>> last_position_;
};

bool GtkApp::showing_console() const {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    // False when there is no view or the view has no address yet.
    return uri && bridge_.is_console(uri);
}

void GtkApp::deliver(const std::string& name, const std::string& payload) {
    // Events go only to a console page; a foreign page shown in the view gets nothing.
    if (!showing_console()) return;
    // Evaluated in the bridge world, where the relay lives. No callback is passed, so the script's
    // result and any error are not seen here.
    const std::string script = webkit_deliver_event_script(name, payload);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld,
                                        nullptr, nullptr, nullptr, nullptr);
}

// Builds the bridge actions afresh for each message, then lets the bridge parse the text, check
// permissions and produce the reply text.
std::string GtkApp::answer(const std::string& message_text) {
    // The relay that posts messages runs only in the view's top frame, so the sender
    // is the page the view shows.
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    BridgeActions actions;
    actions.open_url = [](const std::string& url) -> Result<void> {
        GErrorOut error;
        // Hands the address to the desktop's default handler; a launch that fails becomes the
        // error result.
        if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out())) return fail(error.message());
        return {};
    };
    // run_command stays unset when no command handler was given.
    if (commands_) {
        actions.run_command = [this](std::string_view name, const nlohmann::json& args) {
            return commands_(*this, name, args);
        };
    }
    // top_frame is always true on this backend. A view with no address is passed as the empty URL.
    return bridge_.answer({.url = uri ? uri : "", .top_frame = true}, message_text, actions);
}

// A message that is not a string is answered as if it were the empty text. The reply is always a
// string returned through the reply object, and returning TRUE marks the message as handled here.
gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    std::string text;
    if (jsc_value_is_string(value)) {
        const GCharPtr chars(jsc_value_to_string(value));
        if (chars) text = chars.get();
    }
    const std::string response = self->answer(text);
    const GObjectPtr<JSCValue> result(jsc_value_new_string(jsc_value_get_context(value), response.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
    return TRUE;
}

// Serves the embedded console files for the lumora scheme. A request outside the console origin,
// or a path the asset table cannot resolve, fails with G_IO_ERROR_NOT_FOUND.
void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    const auto not_found = [request](const std::string& why) {
        const GPtr<GError, g_error_free> error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", why.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
    };
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri || !is_console_file_request(uri)) return not_found("no such console origin");
    auto served = self->assets_.resolve(webkit_uri_scheme_request_get_path(request));
    if (!served) return not_found(served.error());
    // The body moves to the heap so GBytes can read it without a copy. The free function deletes
    // it when the last reference to the bytes is dropped, which can be after this function
    // returns.
    auto* body = new std::string(std::move(served.value().body));
    const GPtr<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
    const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    const GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    const std::string& type = served.value().content_type;
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The status and content type are set on the response and repeated in the header block. The
    // block adds no-cache, nosniff and the console's content security policy.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_replace(headers, "Content-Security-Policy", self->content_security_policy_.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebView* GtkApp::on_automation_create_view(WebKitAutomationSession*, gpointer self_ptr) {
    // WebDriver always gets the one existing view, never a new one; it is null once the window is
    // gone.
    return static_cast<GtkApp*>(self_ptr)->view_;
}

// Names the session's application after the product, then answers the session's view requests with
// the existing view.
void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    const GPtr<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), self->config_.product_name.c_str());
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkApp::on_automation_create_view), self);
}

// Configure events also fire on resizes. Only a change of x or y raises Moved: resizing at (10,
// 20) from 800×600 to 900×600 raises nothing. Returning FALSE lets GTK's own handling go on.
gboolean GtkApp::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    const std::pair<int, int> position{event->x, event->y};
    if (self->last_position_ != position) {
        self->last_position_ = position;
        self->window_event(WindowEvent::Moved);
    }
    return FALSE;
}

void GtkApp::on_scale_changed(GObject*, GParamSpec*, gpointer self_ptr) {
    static_cast<GtkApp*>(self_ptr)->window_event(WindowEvent::ScaleFactorChanged);
}

void GtkApp::window_event(WindowEvent event) {
    // Nothing is raised once the window has been destroyed.
    if (!main_window_) return;
    for (auto& handler : window_handlers_) handler(*main_window_, event);
}

gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    // Responses and other decision types return FALSE, which leaves them to WebKit.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const bool gesture = webkit_navigation_action_is_user_gesture(action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A page asking for a new window: web addresses that the console opens go to the
        // system's browser; nothing opens a second web view.
        const char* page = self->page_uri();
        // The shown page, the target and the user-gesture flag decide; when the view shows no
        // page, nothing is opened.
        if (uri && page && self->bridge_.opens_in_browser(page, uri, gesture)) {
            g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // A navigation without an address is refused.
    switch (uri ? self->navigation_.decide(uri, gesture) : NavigationVerdict::Refuse) {
    case NavigationVerdict::Allow:
        return FALSE;  // WebKit's own handling: the view goes there
    case NavigationVerdict::OpenInBrowser:
        g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
        break;
    case NavigationVerdict::Refuse:
        break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void GtkApp::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
    // Runs on every commit, so the setting switches as soon as the view moves between console and
    // foreign pages. Before the first commit, the setting chosen when the view was created (off)
    // holds.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // Script access to the clipboard follows the page now shown: the console only.
    auto* self = static_cast<GtkApp*>(self_ptr);
    const char* uri = webkit_web_view_get_uri(view);
    webkit_settings_set_javascript_can_access_clipboard(webkit_web_view_get_settings(view),
                                                        uri && self->navigation_.may_use_clipboard(uri));
}

gboolean GtkApp::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    const char* uri = self->page_uri();
    // Reading the clipboard is granted to the console; nothing else (location, camera,
    // notifications, ...) is granted to any page.
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) && uri && self->navigation_.may_use_clipboard(uri)) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    // TRUE tells WebKit that the request has been decided here.
    return TRUE;
}

void GtkApp::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const char* page = self->page_uri();
    // A download needs a request address, a shown page and the policy's consent for that pair;
    // otherwise it is cancelled at once.
    if (!uri || !page || !self->navigation_.may_download(page, uri)) webkit_download_cancel(download);
}

// Builds the main view's context: a data manager with per-application folders, the console scheme
// served by on_scheme_request, and the download and automation hooks. An identifier
// "com.example.app" puts data under <user data dir>/com.example.app/webview.
GObjectPtr<WebKitWebContext> GtkApp::create_web_context() {
    // Persistent storage (localStorage, cookies) under the user's data folder.
    const GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), config_.identifier.c_str(), "webview", nullptr));
    const GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), config_.identifier.c_str(), "webview", nullptr));
    const GObjectPtr<WebKitWebsiteDataManager> data(
        WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                 data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr)));
    GObjectPtr<WebKitWebContext> owned(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr)));
    // A borrowed pointer; `owned` keeps the reference until it is returned.
    WebKitWebContext* context = owned.get();

    webkit_web_context_register_uri_scheme(context, std::string(kConsoleScheme).c_str(),
                                           &GtkApp::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marked secure and CORS-enabled so the console's scheme is not treated as an insecure origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kConsoleScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kConsoleScheme).c_str());

    g_signal_connect(context, "download-started", G_CALLBACK(&GtkApp::on_download_started), this);
    // Automation hooks exist only when the configuration asks for them.
    if (automation_) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(&GtkApp::on_automation_started), this);
    }
    return owned;
}

void GtkApp::create_main_window(const WindowConfig& wc) {
    const std::string& console_origin = bridge_.console_origin();
    const GObjectPtr<WebKitWebContext> context = create_web_context();

    const GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // The detail after "::" names the handler. The handler is registered only in the bridge world,
    // which the relay script shares.
    g_signal_connect(content.get(), (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(&GtkApp::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kBridgeHandler,
                                                                           kBridgeWorld);
    const std::string relay = webkit_relay_script(console_origin);
    const std::string page = page_script(console_origin);
    // URL patterns cannot name a port: the scripts themselves check the full origin.
    std::string pattern = console_origin;
    if (auto colon = pattern.rfind(':'); colon != std::string::npos && colon > pattern.find("://") + 2) {
        pattern.resize(colon);
    }
    pattern += "/*";
    // WebKit takes a null-terminated list of allowed patterns.
    const char* allow[] = {pattern.c_str(), nullptr};
    using UserScript = GPtr<WebKitUserScript, webkit_user_script_unref>;
    // The relay goes into the bridge world and the page script into the page's own world. Both are
    // injected into the top frame only, at document start, before the page's own scripts run.
    const UserScript relay_script_obj(
        webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr));
    const UserScript page_script_obj(webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow,
                                                            nullptr));
    webkit_user_content_manager_add_script(content.get(), relay_script_obj.get());
    webkit_user_content_manager_add_script(content.get(), page_script_obj.get());

    // A floating reference that the window sinks when the view is added to it.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                         content.get(), "is-controlled-by-automation", automation_ ? TRUE : FALSE,
                                         nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // The web inspector follows the configuration's development switch.
    webkit_settings_set_enable_developer_extras(settings, config_.inspector);
    // Granted per page when it is shown (on_load_changed).
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    // Every handler is connected before the first load below, so even the first navigation passes
    // decide-policy.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkApp::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkApp::on_load_changed), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(&GtkApp::on_permission_request), this);
    // The view asks to be closed (an ended automation session): close the window.
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self_ptr) {
                         auto* self = static_cast<GtkApp*>(self_ptr);
                         if (self->gtk_window_) gtk_window_close(self->gtk_window_);
                     }),
                     this);

    GtkWidget* window = gtk_application_window_new(gtk_app_.get());
    gtk_window_ = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window_, wc.title.c_str());
    gtk_window_set_default_size(gtk_window_, wc.width, wc.height);
    GdkGeometry geometry{};
    geometry.min_width = wc.min_width;
    geometry.min_height = wc.min_height;
    // Only the minimum size is hinted; a zero minimum leaves the window free to shrink.
    gtk_window_set_geometry_hints(gtk_window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(gtk_window_, wc.resizable);
    gtk_window_set_decorated(gtk_window_, wc.decorations);
    gtk_window_set_deletable(gtk_window_, wc.closable);
    gtk_window_set_keep_above(gtk_window_, wc.always_on_top);
    gtk_window_set_keep_below(gtk_window_, wc.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(gtk_window_, wc.skip_taskbar);
    // The window always accepts focus; the configuration only decides whether it takes focus when
    // first shown.
    gtk_window_set_accept_focus(gtk_window_, TRUE);
    gtk_window_set_focus_on_map(gtk_window_, wc.focus);
    gtk_window_set_position(gtk_window_, wc.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    if (wc.maximized) gtk_window_maximize(gtk_window_);
    if (wc.fullscreen) gtk_window_fullscreen(gtk_window_);
    // A fixed icon name, whatever the configuration's icon list holds.
    gtk_window_set_icon_name(gtk_window_, "lumora-monetization");
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    // Realized but not shown: the monitor and frame queries of the fitting work now.
    gtk_widget_realize(window);
    // Created after realize, so its monitor and frame queries work before the window is shown.
    main_window_ = std::make_unique<GtkHostWindow>(gtk_window_);
    g_signal_connect(window, "configure-event", G_CALLBACK(&GtkApp::on_configure), this);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(&GtkApp::on_scale_changed), this);
    // GTK destroys the window and the view it holds; dropping the pointers here makes every later
    // callback see no view.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self_ptr) {
                         auto* self = static_cast<GtkApp*>(self_ptr);
                         self->main_window_.reset();
                         self->view_ = nullptr;
                         self->gtk_window_ = nullptr;
                     }),
                     this);
    if (wc.visible) gtk_widget_show(window);

    // The console is loaded last, after the window and all handlers exist.
    const std::string url = config_.console_url(wc);
    webkit_web_view_load_uri(view_, url.c_str());
}

// Only the entry labelled "main" gets a window. The setup step runs afterwards, even when no such
// entry exists.
Result<void> GtkApp::start_primary() {
    for (const auto& wc : config_.windows) {
        if (wc.label == "main") create_main_window(wc);
    }
    if (setup_) return setup_(*this);
    return {};
}

void GtkApp::handle_remote_launch(std::vector<std::string> args, std::string cwd) {
    // Does nothing without a handler or with an empty one.
    if (second_launch_ && *second_launch_) (*second_launch_)(*this, args, cwd);
}

// The first local command line starts the primary instance. A remote one, or any later one, goes
// to the second-launch handler with its working directory.
int GtkApp::on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer self_ptr) {
    auto* self = static_cast<GtkApp*>(self_ptr);
    gint argc = 0;
    const GStrvPtr argv(g_application_command_line_get_arguments(cmdline, &argc));
    std::vector<std::string> args;
    // Index 0 is the program name and is skipped.
    for (gint i = 1; i < argc; ++i) args.emplace_back(argv.get()[i]);
    if (!self->started_ && !g_application_command_line_get_is_remote(cmdline)) {
        self->started_ = true;
        self->args_ = std::move(args);
        // A failed setup destroys the window made so far and quits the loop; run() then returns
        // the stored error.
        if (auto r = self->start_primary(); !r) {
            self->start_error_ = r.error();
            if (self->gtk_window_) gtk_widget_destroy(GTK_WIDGET(self->gtk_window_));
            g_application_quit(self->application());
        }
        // The exit status of the primary launch is 0 even when setup failed; run() reports the
        // failure itself.
        return 0;
    }
    const gchar* cwd = g_application_command_line_get_cwd(cmdline);
    self->handle_remote_launch(std::move(args), cwd ? cwd : "");
    return 0;
}

Result<int> GtkApp::run(int argc, char** argv) {
    automation_ = config_.automation;

    GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    // Without a second-launch handler, every launch runs as its own instance.
    if (!second_launch_) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    // The identifier is checked before gtk_application_new, which accepts only a valid one.
    if (!g_application_id_is_valid(config_.identifier.c_str())) {
        return fail("invalid application identifier " + config_.identifier);
    }
    gtk_app_.reset(gtk_application_new(config_.identifier.c_str(), flags));
    g_signal_connect(gtk_app_.get(), "command-line", G_CALLBACK(&GtkApp::on_command_line), this);

    if (second_launch_) {
        GErrorOut error;
        // Registering early tells whether this process is the primary or a remote instance before
        // the loop runs.
        if (!g_application_register(application(), nullptr, error.out())) {
            return fail("cannot register the application: " + error.message());
        }
        if (!g_application_get_is_remote(application()) && !g_application_get_dbus_connection(application())) {
            // No session bus: GApplication would let every launch run on its own.
            auto role = fallback_.acquire(config_.identifier);
            if (!role) return fail(role.error());
            // A secondary forwards its arguments and working directory to the primary and exits
            // with 0, without starting GTK.
            if (role.value() == InstanceRole::Secondary) {
                ForwardedLaunch launch;
                for (int i = 1; i < argc; ++i) launch.args.emplace_back(argv[i]);
                launch.cwd = GCharPtr(g_get_current_dir()).get();
                if (auto sent = fallback_.forward(launch); !sent) return fail(sent.error());
                return 0;
            }
            if (role.value() == InstanceRole::Primary) {
                // Forwarded launches reach the same second-launch path as remote command lines.
                if (auto listening = fallback_.listen([this](ForwardedLaunch launch) {
                        handle_remote_launch(std::move(launch.args), std::move(launch.cwd));
                    });
                    !listening) {
                    return fail(listening.error());
                }
            }
        }
    }
    // A remote instance hands the command line over here and gets the status back.
    const int status = g_application_run(application(), argc, argv);
    // Setup's failure overrides the loop's exit status.
    if (start_error_) return fail(*start_error_);
    return status;
}

// Hands the recorded parts to one GtkApp that lives on the stack for the whole run.
class GtkAppBuilder final : public RecordingAppBuilder {
public:
    Result<int> run(AppConfig config, int argc, char** argv) override {
        GtkApp app(std::move(config), parts_.files, std::move(parts_.commands), std::move(parts_.setup),
                   std::move(parts_.second_launch), parts_.shell);
        return app.run(argc, argv);
    }
};

}  // namespace
}  // namespace gtk

// The framework's entry point for this backend; each call gives a fresh builder.
std::unique_ptr<AppBuilder> make_app_builder() {
    return std::make_unique<gtk::GtkAppBuilder>();
}

}  // namespace lumora::fw
