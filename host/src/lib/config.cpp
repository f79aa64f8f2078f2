/*
 * Turns the JSON configuration document into a checked AppConfig. build_app_config parses the
 * document without exceptions and reads every field through a Reader, which keeps only the first
 * error and a path prefix for messages. Origins are checked with http_origin_of, and windows are
 * read one by one under a "windows[i]." prefix. read_development_switches gathers environment
 * switches, which the second build_app_config overload applies to a successful build.
 * build_config_or_exit runs a build callback on a thread with an 8 MiB stack, joins it, and ends
 * the process through fatal_exit with status 101 on any failure.
 */
#include "lib/config.hpp"
#include "base/log.hpp"
#include "base/text.hpp"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

namespace lumora {

namespace {

using nlohmann::json;

// Reads typed fields from JSON objects and remembers only the first problem. Once error_ is set,
// member returns nullptr, so every later read yields its empty default and leaves the message
// alone. Callers can therefore read many fields in a row and check error() once.
class Reader {
public:
    explicit Reader(std::string where) : where_(std::move(where)) {}

    // An absent key records "missing `<where><key>`". With where_ "windows[1]." and key "title",
    // the message reads missing `windows[1].title`.
    const json* member(const json& object, const char* key) {
        if (!error_.empty()) return nullptr;
        auto it = object.find(key);
        if (it == object.end()) {
            error_ = "missing `" + where_ + key + "`";
            return nullptr;
        }
        return &*it;
    }

    std::string text(const json& object, const char* key) {
        const json* v = member(object, key);
        if (!v) return {};
        // A non-string and an empty string both fail, and the method returns "".
        if (!v->is_string() || v->get_ref<const std::string&>().empty()) {
            error_ = "`" + where_ + key + "` must be a non-empty text";
            return {};
        }
        return v->get<std::string>();
    }

    bool flag(const json& object, const char* key) {
        const json* v = member(object, key);
        if (!v) return false;
        if (!v->is_boolean()) {
            error_ = "`" + where_ + key + "` must be true or false";
            return false;
        }
        return v->get<bool>();
    }

    // Accepts only JSON integers from 1 to 100000, so the cast below cannot overflow int. A float
    // such as 640.0 is refused, and 0 signals failure.
    int pixels(const json& object, const char* key) {
        const json* v = member(object, key);
        if (!v) return 0;
        if (!v->is_number_integer() || v->get<long long>() < 1 || v->get<long long>() > 100000) {
            error_ = "`" + where_ + key + "` must be a whole number of pixels between 1 and 100000";
            return 0;
        }
        return static_cast<int>(v->get<long long>());
    }

    // An empty list is accepted. A single non-string or empty entry fails the whole list, which is
    // returned empty rather than partly filled.
    std::vector<std::string> texts(const json& object, const char* key) {
        const json* v = member(object, key);
        std::vector<std::string> out;
        if (!v) return out;
        if (!v->is_array()) {
            error_ = "`" + where_ + key + "` must be a list of texts";
            return out;
        }
        for (const auto& item : *v) {
            if (!item.is_string() || item.get_ref<const std::string&>().empty()) {
                error_ = "`" + where_ + key + "` must be a list of texts";
                return {};
            }
            out.push_back(item.get<std::string>());
        }
        return out;
    }

    // An earlier error is kept, so this message never replaces the first one.
    void fail_with(std::string message) {
        if (error_.empty()) error_ = std::move(message);
    }
    const std::string& error() const { return error_; }
    void set_where(std::string where) { where_ = std::move(where); }

private:
    // Prefix put before keys in messages; it is empty at the top level.
    std::string where_;
    std::string error_;
};

// Every byte up to 0x20 (controls and space) and DEL counts. Bytes 0x80 and above pass, so UTF-8
// text is allowed.
bool has_control_or_space(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}


}  // namespace

Result<std::string> http_origin_of(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) return fail("not an http or https address: " + std::string(url));
    const std::string scheme = ascii_lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") {
        return fail("not an http or https address: " + std::string(url));
    }
    if (has_control_or_space(url)) return fail("the address contains blanks or control characters");
    std::string_view rest = url.substr(sep + 3);
    const auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.find('@') != std::string_view::npos) {
        return fail("the address must not carry user information: " + std::string(url));
    }
    // An empty authority, or one starting with a port (":80"), has no host. The port itself is not
    // parsed here.
    if (authority.empty() || authority.front() == ':') {
        return fail("the address has no host: " + std::string(url));
    }
    return scheme + "://" + ascii_lower(authority);
}

Result<AppConfig> build_app_config(std::string_view config_text,
                                   std::optional<std::string_view> dev_server_url) {
    // Passing false turns parse errors into a discarded value instead of an exception.
    json doc = json::parse(config_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return fail("the application configuration is not a JSON object");
    }
    Reader r("");
    AppConfig cfg;
    // All top-level reads happen before the single error check below. After the first failure, the
    // remaining reads return defaults.
    cfg.product_name = r.text(doc, "productName");
    cfg.version = r.text(doc, "version");
    cfg.identifier = r.text(doc, "identifier");
    cfg.console_entry = r.text(doc, "consoleEntry");
    cfg.deep_link_schemes = r.texts(doc, "deepLinkSchemes");
    cfg.shell_open = r.flag(doc, "shellOpen");
    // The key must be present, since member records it as missing otherwise, but it may be null,
    // which leaves content_security_policy unset.
    if (const json* csp = r.member(doc, "contentSecurityPolicy"); csp && !csp->is_null()) {
        if (csp->is_string()) cfg.content_security_policy = csp->get<std::string>();
        else r.fail_with("`contentSecurityPolicy` must be a text or null");
    }
    cfg.icons = r.texts(doc, "icons");
    const std::string api = r.text(doc, "apiOrigin");
    const std::vector<std::string> sign_in = r.texts(doc, "signInOrigins");
    if (!r.error().empty()) return fail("application configuration: " + r.error());
    auto api_origin = http_origin_of(api);
    if (!api_origin || api_origin.value() != ascii_lower(api)) {
        return fail("application configuration: `apiOrigin` must be an http or https origin (scheme://host[:port])");
    }
    cfg.api_origin = api_origin.value();
    for (const auto& origin : sign_in) {
        auto checked = http_origin_of(origin);
        if (!checked || checked.value() != ascii_lower(origin)) {
            return fail("application configuration: `signInOrigins` must hold http or https origins, not " + origin);
        }
        cfg.sign_in_origins.push_back(checked.value());
    }

    if (cfg.version != LUMORA_VERSION) {
        return fail("application configuration: version " + cfg.version +
                    " differs from the executable's version " + LUMORA_VERSION);
    }
    // Only a dot and the absence of blanks and controls are checked, so "a.b" passes.
    if (cfg.identifier.find('.') == std::string::npos || has_control_or_space(cfg.identifier)) {
        return fail("application configuration: `identifier` must be a reverse-domain name");
    }

    // The reader holds no error at this point, so member can still look up `windows`. A missing
    // key produces the fixed message below.
    const json* windows = r.member(doc, "windows");
    if (!windows || !windows->is_array() || windows->empty()) {
        return fail("application configuration: `windows` must be a non-empty list");
    }
    for (std::size_t i = 0; i < windows->size(); ++i) {
        const json& w = (*windows)[i];
        if (!w.is_object()) return fail("application configuration: `windows` must hold objects");
        // Prefixes messages for this window's fields, as in windows[2].width.
        r.set_where("windows[" + std::to_string(i) + "].");
        WindowConfig wc;
        wc.label = r.text(w, "label");
        wc.title = r.text(w, "title");
        wc.url = r.text(w, "url");
        wc.width = r.pixels(w, "width");
        wc.height = r.pixels(w, "height");
        wc.min_width = r.pixels(w, "minWidth");
        wc.min_height = r.pixels(w, "minHeight");
        wc.visible = r.flag(w, "visible");
        wc.center = r.flag(w, "center");
        wc.resizable = r.flag(w, "resizable");
        wc.maximizable = r.flag(w, "maximizable");
        wc.minimizable = r.flag(w, "minimizable");
        wc.closable = r.flag(w, "closable");
        wc.decorations = r.flag(w, "decorations");
        wc.shadow = r.flag(w, "shadow");
        wc.focus = r.flag(w, "focus");
        wc.fullscreen = r.flag(w, "fullscreen");
        wc.maximized = r.flag(w, "maximized");
        wc.always_on_top = r.flag(w, "alwaysOnTop");
        wc.always_on_bottom = r.flag(w, "alwaysOnBottom");
        wc.transparent = r.flag(w, "transparent");
        wc.skip_taskbar = r.flag(w, "skipTaskbar");
        wc.content_protection = r.flag(w, "contentProtection");
        wc.permissions = r.texts(w, "permissions");
        if (!r.error().empty()) return fail("application configuration: " + r.error());
        // This runs only after the error check, so every size here lies in 1..100000.
        if (wc.min_width > wc.width || wc.min_height > wc.height) {
            return fail("application configuration: window \"" + wc.label +
                        "\" has a minimum size above its size");
        }
        // cfg.window is consulted before this window is pushed, so only labels of earlier windows
        // can collide.
        if (cfg.window(wc.label)) {
            return fail("application configuration: window label \"" + wc.label + "\" is used twice");
        }
        cfg.windows.push_back(std::move(wc));
    }

    // Unlike apiOrigin, the development address may carry a path. The full address is kept
    // alongside its origin.
    if (dev_server_url) {
        auto origin = http_origin_of(*dev_server_url);
        if (!origin) return fail("LUMORA_DEV_SERVER_URL: " + origin.error());
        cfg.dev_server_url = std::string(*dev_server_url);
        cfg.dev_server_origin = origin.value();
    }
    return cfg;
}

// getenv is passed in so the lookup can be replaced. A release build never calls it.
DevelopmentSwitches read_development_switches(const std::function<const char*(const char*)>& getenv,
                                              bool release_build) {
    DevelopmentSwitches switches;
    if (release_build) return switches;
    if (const char* url = getenv("LUMORA_DEV_SERVER_URL"); url && *url) switches.dev_server_url = url;
    // Only the exact value "1" enables automation; "true" leaves it off.
    if (const char* automation = getenv("LUMORA_AUTOMATION")) switches.automation = std::string_view(automation) == "1";
    // Presence alone enables the inspector, even with an empty value.
    switches.inspector = getenv("LUMORA_DEVTOOLS") != nullptr;
    return switches;
}

Result<AppConfig> build_app_config(std::string_view config_text, const DevelopmentSwitches& switches) {
    // The view points into switches.dev_server_url, which outlives the call. The inner build
    // copies it into a std::string.
    auto built = build_app_config(config_text, switches.dev_server_url ? std::optional<std::string_view>(
                                                                             *switches.dev_server_url)
                                                                       : std::nullopt);
    // The flags are applied only to a successful build; an error passes through unchanged.
    if (built) {
        built.value().automation = switches.automation;
        built.value().inspector = switches.inspector;
    }
    return built;
}

void fatal_exit(std::string_view message) {
    // %.*s takes an explicit length because a string_view need not end in a null byte.
    std::fprintf(log_stream(), "lumora-monetization: %.*s\n", static_cast<int>(message.size()), message.data());
    // The stream is flushed by hand because std::_Exit skips atexit handlers and destructors and
    // need not flush stdio streams.
    std::fflush(log_stream());
    std::_Exit(101);
}

namespace {

// Shared by the caller and the worker thread. The caller reads result only after pthread_join,
// which orders the worker's writes before that read.
struct ConfigJob {
    const std::function<Result<AppConfig>()>* build;
    std::optional<Result<AppConfig>> result;
};

// pthread entry point that stores whatever the build returns, including an error.
void* run_config_job(void* arg) {
    auto* job = static_cast<ConfigJob*>(arg);
    job->result.emplace((*job->build)());
    return nullptr;
}

}  // namespace

AppConfig build_config_or_exit(const std::function<Result<AppConfig>()>& build) {
    // The configuration is built off the main thread with a generous stack so that a
    // deeply nested document cannot overflow the main thread's.
    constexpr std::size_t kStack = 8u * 1024u * 1024u;
    // job lives in this stack frame, so the thread must be joined before the function returns.
    ConfigJob job{&build, std::nullopt};
    pthread_attr_t attr;
    pthread_t thread;
    // The || chain stops at the first failing step, and any failure ends the process with status
    // 101.
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kStack) != 0 ||
        pthread_create(&thread, &attr, &run_config_job, &job) != 0) {
        fatal_exit("unable to create thread with 8MiB stack");
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    // An empty result is reported as "no result"; otherwise the build's own error text is
    // appended.
    if (!job.result || !job.result->ok()) {
        fatal_exit("error while building the application configuration: " +
                   (job.result ? job.result->error() : std::string("no result")));
    }
    return std::move(job.result->value());
}

}  // namespace lumora
