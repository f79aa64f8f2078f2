// The Win32 + WebView2 backend of the framework layer: one top-level window "main" with a
// WebView2 controller filling its client area, the console served from the embedded table
// on its own origin, the command and event bridge over the view's message channel, the
// navigation rules, single instance per user, and a clear message when the system lacks
// the WebView2 runtime.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <WebView2.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "framework/app.hpp"
#include "framework/app_builder.hpp"
#include "framework/bridge.hpp"
#include "framework/bridge_scripts.hpp"
#include "framework/win32/com.hpp"
#include "framework/win32/environment_options.hpp"
#include "framework/win32/single_instance.hpp"
#include "framework/win32/text.hpp"
#include "framework/win32/webview2_loader.hpp"
#include "framework/win32/win32_window.hpp"

namespace lumora::fw {

namespace win32 {
namespace {

// Exit codes a caller (an installer, a support script) can tell apart.
constexpr int kExitRuntimeMissing = 3;
// Returned by finish_self_check when the console fails to load, fails to answer, or times out.
constexpr int kExitSelfCheckFailed = 4;

// post_event allocates the PendingEvent. Ownership passes to handle() only when the post succeeds;
// otherwise the poster deletes it.
constexpr UINT kMessageEvent = WM_APP + 1;         // lParam: PendingEvent*
constexpr UINT kMessageSecondLaunch = WM_APP + 2;  // lParam: ForwardedLaunch*
// There is one timer id, and it is killed on its first tick, so the timeout fires at most once.
constexpr UINT_PTR kSelfCheckTimer = 1;
constexpr UINT kSelfCheckTimeoutMs = 60'000;
// Registered once per process in create_main_window; a second registration of the same name fails.
constexpr const wchar_t* kWindowClass = L"LumoraMonetizationMain";
// Removed from args_ in run(), so commands and second-launch handlers never see it.
constexpr std::string_view kSelfCheckFlag = "--self-check";

// Shared between the application and every emitter handed out: emitters outlive the
// application safely because it clears `window` (under the mutex) when it ends.
struct EventHub {
    // Guards `window`. Posters hold it across PostMessageW, so WM_DESTROY cannot clear the handle
    // between their check and their post.
    std::mutex mutex;
    // Null before the window exists and after it is destroyed; events posted then are dropped.
    HWND window = nullptr;
};

// The payload is already serialised on the posting thread, so the window thread only wraps it into
// a message.
struct PendingEvent {
    std::string name;
    std::string payload;
};

// Index 0 is the program's own path and is skipped. If CommandLineToArgvW fails, the result is an
// empty list.
std::vector<std::string> command_line_args() {
    // The wide command line: argv of main() is in the ANSI code page and loses every
    // character outside it (a link with Chinese text in it).
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) args.push_back(narrow(wide[i]));
    if (wide) LocalFree(wide);
    return args;
}

// KF_FLAG_CREATE creates the folder when it is missing. On failure the result is an empty path,
// and `folder` is freed in both cases.
std::filesystem::path local_app_data() {
    PWSTR folder = nullptr;
    std::filesystem::path out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder))) out = folder;
    CoTaskMemFree(folder);
    return out;
}

// GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE on error;
// both count as absent.
bool has_handle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE;
}

// A GUI program started from the Start menu or through a link has no standard error:
// its log lines then go to a file under the user's local application data.
void route_log(const std::string& product_name) {
    if (has_handle(STD_ERROR_HANDLE)) return;
    const std::filesystem::path folder = local_app_data() / widen(product_name);
    if (folder.empty()) return;
    std::error_code ignored;
    // Errors are ignored here. If the folder could not be made, _wfopen fails and the log stays on
    // its current stream.
    std::filesystem::create_directories(folder, ignored);
    // Not a reopened stderr: the C runtime gives a process started without one no
    // descriptor to reopen.
    if (std::FILE* file = _wfopen((folder / L"host.log").c_str(), L"a")) set_log_stream(file);
}

// The self check reports on standard output even when started from a console window,
// which a GUI program is not attached to by itself.
void attach_parent_console() {
    // A process that already has an output handle, such as a redirected one, keeps it.
    if (has_handle(STD_OUTPUT_HANDLE)) return;
    // Fails when the parent has no console, as when started from Explorer; the self check then
    // prints to nowhere.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    (void)_wfreopen(L"CONOUT$", L"w", stdout);
    // An existing standard error, such as a redirection to a file, is kept rather than replaced by
    // the console.
    if (!has_handle(STD_ERROR_HANDLE)) (void)_wfreopen(L"CONOUT$", L"w", stderr);
}

void log_line(const std::string& line) {
    // Flushing after each line keeps the log complete if the process ends abruptly.
    std::fprintf(log_stream(), "lumora: %s\n", line.c_str());
    std::fflush(log_stream());
}

std::string hresult_text(const char* what, HRESULT result) {
    return std::string(what) + ": " + system_message(result);
}

Result<void> open_with_shell(const std::string& url) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; 32 or below is an error code, shown
    // here in the failure text.
    if (result <= 32) return fail("ShellExecuteW failed (" + std::to_string(result) + ")");
    return {};
}

// Asks whether to open the runtime's download page. A plain message box: its buttons are
// in the system's language, and Escape or the close box mean "no".
bool ask_to_open_download_page(HWND owner, const std::wstring& title, const std::wstring& instruction,
                               const std::wstring& text) {
    // The instruction, the detail and a fixed question are joined with blank lines. Only OK
    // returns true.
    const std::wstring message =
        instruction + L"\n\n" + text + L"\n\n是否现在在浏览器中打开运行时的官方下载页面？（确定：打开；取消：退出）";
    return MessageBoxW(owner, message.c_str(), title.c_str(), MB_OKCANCEL | MB_ICONERROR | MB_SETFOREGROUND) == IDOK;
}

// A handler for one of the view's events: the sender is always the view itself, and the
// host answers every event it handles.
template <class Handler, class Args>
ComPtr<Handler> view_event(const IID& iid, std::function<void(Args*)> function) {
    // The view argument is dropped, and S_OK is returned whatever `function` does.
    return Callback<Handler, ICoreWebView2*, Args*>::make(iid, [function = std::move(function)](ICoreWebView2*, Args* args) {
        function(args);
        return S_OK;
    });
}

// Owns the window, the WebView2 objects and the message loop. run() creates the window, checks the
// runtime, and starts the environment asynchronously. on_environment and on_controller then chain
// to configure_view and the first navigation. Everything after creation happens on the window's
// thread through its message loop.
class Win32App final : public AppHandle {
public:
    // bridge_ and navigation_ read config_, which works only because config_ is declared before
    // them and is therefore initialised (moved in) first.
    Win32App(AppConfig config, std::span<const EmbeddedAsset> files, CommandHandler commands, SetupStep setup,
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
          hub_(std::make_shared<EventHub>()) {}

    // Emitters that outlive the application find a null window and drop their events instead of
    // posting to a destroyed one.
    ~Win32App() override {
        std::lock_guard lock(hub_->mutex);
        hub_->window = nullptr;
    }

    Result<int> run();

    // AppHandle
    Window* window(std::string_view label) override {
        // Only "main" exists, and only between window creation and WM_DESTROY.
        if (label != "main" || !main_window_) return nullptr;
        return main_window_.get();
    }
    void on_window_event(std::string_view label, std::function<void(Window&, WindowEvent)> handler) override {
        // Handlers for any other label are discarded without notice.
        if (label == "main") window_handlers_.push_back(std::move(handler));
    }
    // Even calls made on the window thread are queued through the message loop rather than
    // delivered at once.
    void emit(const std::string& name, const nlohmann::json& payload) override { post_event(hub_, name, payload); }
    std::function<void(const std::string&, const nlohmann::json&)> event_emitter() override {
        // The emitter keeps only the hub alive, never the application.
        return [hub = hub_](const std::string& name, const nlohmann::json& payload) { post_event(hub, name, payload); };
    }
    const std::vector<std::string>& args() const override { return args_; }
    const AppConfig& config() const override { return config_; }
    bool self_check() const { return self_check_; }

private:
    // `dump` writes compact ASCII-escaped JSON and replaces invalid UTF-8 instead of throwing.
    static void post_event(const std::shared_ptr<EventHub>& hub, const std::string& name,
                           const nlohmann::json& payload) {
        auto event = std::make_unique<PendingEvent>(
            PendingEvent{name, payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace)});
        std::lock_guard lock(hub->mutex);
        // Watcher events are handled on the window's thread, the only one that touches the view.
        if (hub->window && PostMessageW(hub->window, kMessageEvent, 0, reinterpret_cast<LPARAM>(event.get()))) {
            // Released only after a successful post; otherwise the unique_ptr frees the event
            // here.
            event.release();
        }
    }

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    Result<void> create_main_window(const WindowConfig& wc);
    Result<void> start_web_view();
    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
    HRESULT configure_view();
    void fit_view_to_window();
    int runtime_unavailable(const RuntimeStatus& status);
    void web_view_failed(const std::string& why);
    void finish_self_check(bool passed, const std::string& detail);

    std::string page_url() const;
    bool showing_console() const { return bridge_.is_console(page_url()); }
    void deliver(const PendingEvent& event);
    void answer(ICoreWebView2WebMessageReceivedEventArgs* args);
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
    void decide_navigation(const std::wstring& uri, bool user_gesture, bool& cancel);
    void window_event(WindowEvent event);

    AppConfig config_;
    AssetTable assets_;
    CommandHandler commands_;
    SetupStep setup_;
    std::optional<SecondLaunchHandler> second_launch_;
    bool shell_;
    Bridge bridge_;
    NavigationPolicy navigation_;
    std::string content_security_policy_;
    std::shared_ptr<EventHub> hub_;
    std::vector<std::string> args_;
    bool self_check_ = false;
    std::optional<int> exit_code_;

    SingleInstance single_instance_;
    WebView2Loader loader_;
    HWND hwnd_ = nullptr;
    std::unique_ptr<Win32Window> main_window_;
    std::vector<std::function<void(Window&, WindowEvent)>> window_handlers_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
};

// WM_NCCREATE carries the `this` passed to CreateWindowExW and stores it in the window's user
// data. Messages sent before it, such as WM_GETMINMAXINFO during creation, find no pointer and get
// default handling.
LRESULT CALLBACK Win32App::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32App*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(hwnd, message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Win32App::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO:
        // During creation main_window_ is not yet set, so no minimum size applies until after
        // create_main_window makes it.
        if (main_window_) main_window_->apply_min_size(*reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_SIZE:
        fit_view_to_window();
        return 0;
    case WM_MOVE:
        window_event(WindowEvent::Moved);
        // The controller is told of every move, as the WebView2 API asks windowed hosts to do.
        if (controller_) controller_->NotifyParentWindowPositionChanged();
        return 0;
    case WM_DPICHANGED: {
        // The system's suggested rectangle keeps the window's physical proportions on the
        // new monitor; the host then refits it there.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Resizing here sends WM_SIZE, which refits the view to the new client area.
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        window_event(WindowEvent::ScaleFactorChanged);
        return 0;
    }
    case kMessageEvent: {
        // Takes back ownership of the event that post_event released.
        const std::unique_ptr<PendingEvent> event(reinterpret_cast<PendingEvent*>(lparam));
        deliver(*event);
        return 0;
    }
    case kMessageSecondLaunch: {
        const std::unique_ptr<ForwardedLaunch> launch(reinterpret_cast<ForwardedLaunch*>(lparam));
        // A missing or empty handler still frees the forwarded launch.
        if (second_launch_ && *second_launch_) (*second_launch_)(*this, launch->args, launch->cwd);
        return 0;
    }
    case WM_TIMER:
        if (wparam == kSelfCheckTimer) {
            KillTimer(hwnd, kSelfCheckTimer);
            finish_self_check(false, "the console did not load and answer within 60 s");
        }
        return 0;
    // Closing is never refused here; an unclosable window only has its menu item grayed.
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // The order matters: the hub is cleared first so no new events or launches are posted, the web
    // view is closed before the window wrapper goes, and the quit code carries any exit_code_ that
    // the self check or a failure set before calling DestroyWindow.
    case WM_DESTROY: {
        {
            std::lock_guard lock(hub_->mutex);
            hub_->window = nullptr;
        }
        if (controller_) controller_->Close();
        controller_ = {};
        view_ = {};
        main_window_.reset();
        hwnd_ = nullptr;
        PostQuitMessage(exit_code_.value_or(0));
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

void Win32App::window_event(WindowEvent event) {
    if (!main_window_) return;
    // Handlers run in registration order and only while the window wrapper exists.
    for (auto& handler : window_handlers_) handler(*main_window_, event);
}

Result<void> Win32App::create_main_window(const WindowConfig& wc) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = &Win32App::window_proc;
    window_class.hInstance = instance;
    // The icon resource the executable carries (id 1); the system's default otherwise.
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hIconSm = window_class.hIcon;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&window_class)) {
        return fail(hresult_text("cannot register the window class", HRESULT_FROM_WIN32(GetLastError())));
    }
    DWORD style = WS_OVERLAPPEDWINDOW;
    // Each flag removes only its own part of WS_OVERLAPPEDWINDOW.
    if (!wc.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME);
    if (!wc.maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!wc.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    // With no decorations, the earlier choices are discarded: the window has no caption or buttons
    // but stays resizable by its frame.
    if (!wc.decorations) style = WS_POPUP | WS_THICKFRAME;
    DWORD ex_style = 0;
    if (wc.always_on_top) ex_style |= WS_EX_TOPMOST;
    // A tool window gets no taskbar button.
    if (wc.skip_taskbar) ex_style |= WS_EX_TOOLWINDOW;
    hwnd_ = CreateWindowExW(ex_style, kWindowClass, widen(wc.title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (!hwnd_) return fail(hresult_text("cannot create the window", HRESULT_FROM_WIN32(GetLastError())));
    {
        std::lock_guard lock(hub_->mutex);
        // Events emitted before this point were dropped because the window was still null.
        hub_->window = hwnd_;
    }
    main_window_ = std::make_unique<Win32Window>(hwnd_);
    // Sizes in the configuration are logical pixels; the window works in physical ones.
    const double scale = static_cast<double>(GetDpiForWindow(hwnd_) ? GetDpiForWindow(hwnd_) : 96) / 96.0;
    const auto physical = [scale](int value) { return static_cast<std::int64_t>(value * scale + 0.5); };
    (void)main_window_->set_min_inner_size({physical(wc.min_width), physical(wc.min_height)});
    if (auto sized = main_window_->set_inner_size({physical(wc.width), physical(wc.height)}); !sized) return sized;
    if (!wc.closable) EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    if (wc.maximized) ShowWindow(hwnd_, SW_MAXIMIZE);
    return {};
}

void Win32App::fit_view_to_window() {
    // Before on_controller has stored the controller this does nothing; on_controller calls it
    // itself once the view exists.
    if (!controller_ || !hwnd_) return;
    RECT bounds{};
    GetClientRect(hwnd_, &bounds);
    controller_->put_Bounds(bounds);
}

std::string Win32App::page_url() const {
    // Empty when there is no view or the source cannot be read, so showing_console() then depends
    // on how the bridge treats an empty address.
    if (!view_) return {};
    CoTaskString uri;
    if (FAILED(view_->get_Source(uri.put()))) return {};
    return narrow(uri.get());
}

void Win32App::deliver(const PendingEvent& event) {
    // Events go only to a console page; a foreign page shown in the view gets nothing.
    if (!view_ || !showing_console()) return;
    // Events wait in the message queue, so a page that changed in the meantime is checked again at
    // delivery.
    view_->PostWebMessageAsJson(widen(event_message(event.name, event.payload)).c_str());
}

void Win32App::answer(ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoTaskString source;
    CoTaskString text;
    if (FAILED(args->get_Source(source.put()))) return;
    // Only texts are requests; the relay never posts anything else.
    if (FAILED(args->TryGetWebMessageAsString(text.put()))) return;
    const std::string sender = narrow(source.get());
    const std::string message = narrow(text.get());
    const auto parsed = nlohmann::json::parse(message, nullptr, false);
    // Only while self-checking, and only from a console sender, is a "selfCheck" message taken as
    // the check's result instead of a request. Both pass and fail end the check.
    if (self_check_ && bridge_.is_console(sender) && parsed.is_object() && parsed.contains("selfCheck")) {
        const bool passed = parsed["selfCheck"] == "pass";
        finish_self_check(passed, passed ? "the console loaded and a bridge command was answered"
                                         : "the bridge answered an error: " + parsed.value("error", std::string()));
        return;
    }
    // Opening addresses is always offered; commands only when a command handler was given.
    BridgeActions actions;
    actions.open_url = &open_with_shell;
    if (commands_) {
        actions.run_command = [this](std::string_view name, const nlohmann::json& command_args) {
            return commands_(*this, name, command_args);
        };
    }
    // The view's own message channel serves its top-level document only, so the sender is
    // the page the view shows; the bridge's rules decide whether it is the console.
    const std::string reply = bridge_.answer({.url = sender, .top_frame = true}, message, actions);
    // A request without an integer id gets no reply; its command has already run.
    if (!parsed.is_object() || !parsed.contains("id") || !parsed["id"].is_number_integer()) return;
    view_->PostWebMessageAsJson(widen(webview2_reply_message(parsed["id"].get<std::int64_t>(), reply)).c_str());
}

void Win32App::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    CoTaskString uri_text;
    // If the address cannot be read it stays empty, fails the next test, and the request is left
    // alone.
    request->get_Uri(uri_text.put());
    const std::string uri = narrow(uri_text.get());
    // Unanswered requests go to the network, which knows nothing of this scheme.
    if (!is_console_file_request(uri)) return;
    // Everything after the origin is the path: origin plus "/index.html" gives "/index.html", and
    // the bare origin gives an empty path, served as "/".
    const std::string path = uri.substr(origin_of(uri).size());
    auto served = assets_.resolve(path.empty() ? "/" : path);
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (!served) {
        log_line("console file " + path + ": " + served.error());
        // Missing files get a 404 with no headers, and the failure is logged.
        environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
    } else {
        const std::string& body = served.value().body;
        // adopt takes the reference SHCreateMemStream returns, so the stream is released with
        // `stream`.
        ComPtr<IStream> stream = ComPtr<IStream>::adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
        // The headers are CRLF-separated: no-cache makes every load ask again, nosniff keeps the
        // given type, and the policy comes from the configuration.
        const std::string headers = "Content-Type: " + served.value().content_type +
                                    "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff"
                                    "\r\nContent-Security-Policy: " +
                                    content_security_policy_;
        environment_->CreateWebResourceResponse(stream.get(), 200, L"OK", widen(headers).c_str(), response.put());
    }
    // If creating the response failed, the request is left unanswered.
    if (response) args->put_Response(response.get());
}

void Win32App::decide_navigation(const std::wstring& uri, bool user_gesture, bool& cancel) {
    const std::string target = narrow(uri);
    // Only Allow lets the navigation go on; opening in the browser also cancels it in the view.
    switch (navigation_.decide(target, user_gesture)) {
    case NavigationVerdict::Allow:
        cancel = false;
        return;
    case NavigationVerdict::OpenInBrowser:
        (void)open_with_shell(target);
        break;
    case NavigationVerdict::Refuse:
        break;
    }
    cancel = true;
}

Result<void> Win32App::start_web_view() {
    // The view's profile data lives per identifier under the user's local application data.
    const std::filesystem::path data = local_app_data() / widen(config_.identifier) / L"WebView2";
    if (data.empty()) return fail("cannot find the local application data folder for the web view's data");
    // The options carry the console's custom scheme and the minimum runtime version.
    const auto options = make_environment_options(widen(kConsoleScheme), kMinimumRuntimeVersion);
    const auto done = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               ICoreWebView2Environment*>::make(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                                                [this](HRESULT result, ICoreWebView2Environment* env) {
                                                                    return on_environment(result, env);
                                                                });
    // Asynchronous: on_environment runs later from the message loop, not inside this call.
    const HRESULT started = loader_.create_environment(data.wstring(), options.get(), done.get());
    if (FAILED(started)) return fail(hresult_text("cannot start the WebView2 environment", started));
    return {};
}

HRESULT Win32App::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || !environment) {
        // A success without an object is reported as E_POINTER.
        web_view_failed(hresult_text("cannot create the WebView2 environment", FAILED(result) ? result : E_POINTER));
        return S_OK;
    }
    // The callback only lends the environment, so it is adopted and then given its own reference.
    environment_ = ComPtr<ICoreWebView2Environment>::adopt(environment);
    environment->AddRef();
    // The window may have been destroyed while the environment was being made; then no controller
    // is created.
    if (!hwnd_) return S_OK;
    const auto done = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                               ICoreWebView2Controller*>::make(IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                                               [this](HRESULT r, ICoreWebView2Controller* c) {
                                                                   return on_controller(r, c);
                                                               });
    const HRESULT started = environment->CreateCoreWebView2Controller(hwnd_, done.get());
    if (FAILED(started)) web_view_failed(hresult_text("cannot create the web view", started));
    return S_OK;
}

HRESULT Win32App::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || !controller) {
        web_view_failed(hresult_text("cannot create the web view", FAILED(result) ? result : E_POINTER));
        return S_OK;
    }
    if (!hwnd_) {
        // The controller is closed and never stored when its window has gone.
        controller->Close();
        return S_OK;
    }
    // Adopt plus AddRef, for the same reason as the environment.
    controller_ = ComPtr<ICoreWebView2Controller>::adopt(controller);
    controller->AddRef();
    if (FAILED(controller->get_CoreWebView2(view_.put())) || !view_) {
        web_view_failed("the web view has no core object");
        return S_OK;
    }
    // Handlers and scripts must be in place before the first navigation below, or the console's
    // first document would load without the bridge.
    if (const HRESULT configured = configure_view(); FAILED(configured)) {
        web_view_failed(hresult_text("cannot set up the web view", configured));
        return S_OK;
    }
    fit_view_to_window();
    // The view is shown only after it fills the client area.
    controller->put_IsVisible(TRUE);
    const WindowConfig* wc = config_.window("main");
    // Without a "main" window in the configuration, the console origin's root is used.
    const std::string url = wc ? config_.console_url(*wc) : std::string(kConsoleOrigin) + "/";
    view_->Navigate(widen(url).c_str());
    return S_OK;
}

HRESULT Win32App::configure_view() {
    ComPtr<ICoreWebView2Settings> settings;
    HRESULT hr = view_->get_Settings(settings.put());
    if (FAILED(hr)) return hr;
    // Developer tools and the default context menu only with the development switch, which
    // a release build ignores.
    settings->put_AreDevToolsEnabled(config_.inspector ? TRUE : FALSE);
    settings->put_AreDefaultContextMenusEnabled(config_.inspector ? TRUE : FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    // Default script dialogs stay on.
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);

    const std::string origin = bridge_.console_origin();
    // Both scripts are joined and run in each new document before its own scripts.
    const std::wstring scripts = widen(webview2_relay_script(origin) + "\n" + page_script(origin));
    hr = view_->AddScriptToExecuteOnDocumentCreated(scripts.c_str(), nullptr);
    if (FAILED(hr)) return hr;

    // Only requests under the console origin reach serve(), which tests the address again.
    const std::wstring filter = widen(std::string(kConsoleOrigin) + "/*");
    hr = view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(hr)) return hr;
    // One token is reused for every registration because the handlers are never removed; they live
    // as long as the view.
    EventRegistrationToken token{};
    view_->add_WebResourceRequested(
        view_event<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2WebResourceRequestedEventArgs>(
            IID_ICoreWebView2WebResourceRequestedEventHandler, [this](auto* a) { serve(a); })
            .get(),
        &token);
    view_->add_WebMessageReceived(
        view_event<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebMessageReceivedEventArgs>(
            IID_ICoreWebView2WebMessageReceivedEventHandler, [this](auto* a) { answer(a); })
            .get(),
        &token);
    // The view and every frame in it go by the same rules.
    const auto navigation = view_event<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
        IID_ICoreWebView2NavigationStartingEventHandler, [this](auto* a) {
            CoTaskString uri;
            BOOL gesture = FALSE;
            a->get_Uri(uri.put());
            a->get_IsUserInitiated(&gesture);
            bool cancel = true;
            decide_navigation(uri.get(), gesture != FALSE, cancel);
            if (cancel) a->put_Cancel(TRUE);
        });
    view_->add_NavigationStarting(navigation.get(), &token);
    view_->add_FrameNavigationStarting(navigation.get(), &token);
    // Every request is marked handled, so no popup window is ever created. Some targets are sent
    // to the system browser.
    view_->add_NewWindowRequested(
        view_event<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [this](auto* a) {
                // Nothing ever opens a second web view; web addresses the console opens go
                // to the browser.
                CoTaskString uri;
                BOOL gesture = FALSE;
                a->get_Uri(uri.put());
                a->get_IsUserInitiated(&gesture);
                const std::string target = narrow(uri.get());
                if (bridge_.opens_in_browser(page_url(), target, gesture != FALSE)) (void)open_with_shell(target);
                a->put_Handled(TRUE);
            })
            .get(),
        &token);
    view_->add_PermissionRequested(
        view_event<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2PermissionRequestedEventArgs>(
            IID_ICoreWebView2PermissionRequestedEventHandler,
            [this](auto* a) {
                // The clipboard to the console; nothing else to anyone.
                COREWEBVIEW2_PERMISSION_KIND kind{};
                CoTaskString uri;
                a->get_PermissionKind(&kind);
                a->get_Uri(uri.put());
                // Only clipboard reads can be granted, and only when the requesting address passes
                // the policy and the view shows the console.
                const bool allow = kind == COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ &&
                                   navigation_.may_use_clipboard(narrow(uri.get())) && showing_console();
                a->put_State(allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
            })
            .get(),
        &token);
    // When the view lacks this interface, no download filter is installed.
    if (auto view4 = view_.query<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
        view4->add_DownloadStarting(
            view_event<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2DownloadStartingEventArgs>(
                IID_ICoreWebView2DownloadStartingEventHandler,
                [this](auto* a) {
                    ComPtr<ICoreWebView2DownloadOperation> download;
                    CoTaskString uri;
                    if (SUCCEEDED(a->get_DownloadOperation(download.put())) && download) download->get_Uri(uri.put());
                    // If the download's address cannot be read, the policy decides on an empty
                    // address.
                    if (!navigation_.may_download(page_url(), narrow(uri.get()))) a->put_Cancel(TRUE);
                })
                .get(),
            &token);
    }
    view_->add_NavigationCompleted(
        view_event<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
            IID_ICoreWebView2NavigationCompletedEventHandler,
            [this](auto* a) {
                BOOL ok = FALSE;
                a->get_IsSuccess(&ok);
                // Outside a self check, or on a page other than the console, completions are
                // ignored.
                if (!self_check_ || !showing_console()) return;
                if (!ok) {
                    finish_self_check(false, "the console did not load");
                    return;
                }
                // One round trip through the same bridge the console uses.
                view_->ExecuteScript(
                    L"window.__LUMORA_HOST__.invoke('take_pending_launcher_handoffs', {})"
                    L".then(() => chrome.webview.postMessage(JSON.stringify({ selfCheck: 'pass' })),"
                    L" (e) => chrome.webview.postMessage(JSON.stringify({ selfCheck: 'fail', error: String(e) })));",
                    nullptr);
            })
            .get(),
        &token);
    return S_OK;
}

void Win32App::web_view_failed(const std::string& why) {
    log_line(why);
    // In a self check the failure is printed instead of shown in a message box.
    if (self_check_) {
        finish_self_check(false, why);
        return;
    }
    const std::wstring text = L"无法启动内置浏览器组件，Lumora Monetization 无法显示。\n\n" + widen(why);
    MessageBoxW(hwnd_, text.c_str(), widen(config_.product_name).c_str(), MB_OK | MB_ICONERROR);
    // Set before DestroyWindow so WM_DESTROY's quit message and run() both return 1.
    exit_code_ = 1;
    if (hwnd_) DestroyWindow(hwnd_);
}

void Win32App::finish_self_check(bool passed, const std::string& detail) {
    // The first outcome wins: a timeout after a pass, or a second report, is ignored.
    if (exit_code_) return;
    std::printf("self-check: %s: %s\n", passed ? "PASS" : "FAIL", detail.c_str());
    std::fflush(stdout);
    exit_code_ = passed ? 0 : kExitSelfCheckFailed;
    if (hwnd_) DestroyWindow(hwnd_);
}

// Always returns kExitRuntimeMissing. The self check prints instead of asking the user.
int Win32App::runtime_unavailable(const RuntimeStatus& status) {
    log_line(describe(status));
    if (self_check_) {
        std::printf("self-check: FAIL: %s\n", describe(status).c_str());
        std::fflush(stdout);
        return kExitRuntimeMissing;
    }
    std::wstring instruction = L"缺少 Microsoft Edge WebView2 运行时";
    std::wstring text = L"本机未安装 Microsoft Edge WebView2 运行时，Lumora Monetization 需要它来显示界面。"
                        L"请从官方下载页面安装“常青版”运行时后再启动。";
    // The missing-runtime text set above is the default; too old and loader missing replace it.
    if (status.kind == RuntimeStatus::Kind::RuntimeTooOld) {
        instruction = L"Microsoft Edge WebView2 运行时版本过旧";
        text = L"本机的运行时版本为 " + widen(status.version) + L"，Lumora Monetization 需要 " +
               kMinimumRuntimeVersion + L" 或更高版本。请从官方下载页面更新运行时后再启动。";
    } else if (status.kind == RuntimeStatus::Kind::LoaderMissing) {
        instruction = L"安装不完整";
        text = L"程序目录中的 WebView2Loader.dll 缺失或已损坏，请重新安装 Lumora Monetization。"
               L"若问题仍在，请同时安装或修复 Microsoft Edge WebView2 运行时。";
    }
    // The window already exists at this point, so the box has an owner.
    if (ask_to_open_download_page(hwnd_, widen(config_.product_name), instruction, text)) {
        ShellExecuteW(nullptr, L"open", kRuntimeDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
    }
    return kExitRuntimeMissing;
}

// The order matters: the DPI mode is set before any window exists, the single-instance test comes
// before the window, the window comes before setup and the runtime check, and the self-check timer
// starts before the web view, so every later failure is still bounded by it.
Result<int> Win32App::run() {
    args_ = command_line_args();
    // Every occurrence of the flag is removed, and any one of them turns the self check on.
    std::erase_if(args_, [this](const std::string& arg) {
        if (arg != kSelfCheckFlag) return false;
        self_check_ = true;
        return true;
    });
    route_log(config_.product_name);
    if (self_check_) attach_parent_console();
    // Physical pixels everywhere, per monitor (the manifest says so as well).
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return fail(hresult_text("cannot initialise COM", com));

    // A self check runs on its own, beside a running instance.
    if (second_launch_ && !self_check_) {
        // A true value means this process is the first instance.
        auto primary = single_instance_.acquire(config_.identifier);
        if (!primary) return fail(primary.error());
        if (!primary.value()) {
            std::error_code ignored;
            // A second instance passes its arguments and working directory to the first and exits
            // with 0 without creating a window.
            ForwardedLaunch launch{args_, narrow(std::filesystem::current_path(ignored).wstring())};
            if (auto sent = single_instance_.forward(launch); !sent) return fail(sent.error());
            return 0;
        }
    }

    const WindowConfig* wc = config_.window("main");
    if (!wc) return fail("the configuration has no window \"main\"");
    if (auto created = create_main_window(*wc); !created) return fail(created.error());

    if (second_launch_ && !self_check_) {
        // Uses the same ownership hand-off as post_event, so a launch that arrives after the
        // window is gone is freed.
        auto listening = single_instance_.listen([hub = hub_](ForwardedLaunch launch) {
            auto owned = std::make_unique<ForwardedLaunch>(std::move(launch));
            std::lock_guard lock(hub->mutex);
            if (hub->window &&
                PostMessageW(hub->window, kMessageSecondLaunch, 0, reinterpret_cast<LPARAM>(owned.get()))) {
                owned.release();
            }
        });
        if (!listening) return fail(listening.error());
    }

    if (setup_) {
        if (auto ready = setup_(*this); !ready) return fail(ready.error());
    }

    // A failed check destroys the window and returns before any message loop runs.
    const RuntimeStatus runtime = loader_.check_runtime();
    if (runtime.kind != RuntimeStatus::Kind::Ready) {
        const int code = runtime_unavailable(runtime);
        if (hwnd_) DestroyWindow(hwnd_);
        CoUninitialize();
        return code;
    }
    log_line(describe(runtime));
    if (self_check_) SetTimer(hwnd_, kSelfCheckTimer, kSelfCheckTimeoutMs, nullptr);
    // A failed start does not return: web_view_failed ends the window, and the loop below then
    // exits.
    if (auto started = start_web_view(); !started) web_view_failed(started.error());

    MSG message{};
    int status = 0;
    for (;;) {
        // GetMessageW returns 0 on WM_QUIT and -1 on error, which ends with status 1.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            status = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            status = 1;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The environment is released before COM is uninitialised.
    environment_ = {};
    CoUninitialize();
    // A code set by the self check or a failure wins over the quit message's code.
    return exit_code_.value_or(status);
}

class Win32AppBuilder final : public RecordingAppBuilder {
public:
    // The application reads its own wide command line, so argc and argv go unused.
    Result<int> run(AppConfig config, int /*argc*/, char** /*argv*/) override {
        const std::wstring title = widen(config.product_name);
        // The recorded parts are moved into the application, so one builder runs it only once.
        Win32App app(std::move(config), parts_.files, std::move(parts_.commands), std::move(parts_.setup),
                     std::move(parts_.second_launch), parts_.shell);
        auto status = app.run();
        // A GUI program has no console to print to: a start-up failure is said in a message
        // box too (the caller logs it); the self check says it on its output.
        if (!status && app.self_check()) {
            std::printf("self-check: FAIL: %s\n", status.error().c_str());
            std::fflush(stdout);
        } else if (!status) {
            const std::wstring text = L"Lumora Monetization 无法启动。\n\n" + widen(status.error());
            MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
        }
        return status;
    }
};

}  // namespace
}  // namespace win32

// The framework's platform entry point returns the Win32 builder.
std::unique_ptr<AppBuilder> make_app_builder() {
    return std::make_unique<win32::Win32AppBuilder>();
}

}  // namespace lumora::fw
