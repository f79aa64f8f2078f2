/*
 * These tests cover the console view's rules: the content security policy built from an AppConfig,
 * the verdict on each URL the view is sent to (allow, refuse or open in the external browser), and
 * which pages may use the clipboard or start downloads. Each test builds a NavigationPolicy from a
 * config with an API origin and sign-in origins, then checks decide, may_use_clipboard and
 * may_download against tables of URLs. Built with false as its second argument, the policy gives
 * Refuse wherever the table's other column says OpenInBrowser; every other verdict is the same.
 */
#include "framework/bridge.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace lumora::fw {
namespace {

AppConfig web_config() {
    AppConfig config;
    config.api_origin = "http://127.0.0.1:8787";
    // The sign-in host is written in mixed case, so the table's lowercase sign-in URL being
    // allowed shows that host matching ignores case.
    config.sign_in_origins = {"http://127.0.0.1:8787", "https://Login.Example.com"};
    return config;
}

// The directives of a policy, each "name value..." as written.
std::vector<std::string> directives(const std::string& policy) {
    // Splits on ';', strips leading spaces only and drops empty parts; for example "a b; c;" gives
    // {"a b", "c"}.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < policy.size()) {
        std::size_t end = policy.find(';', start);
        if (end == std::string::npos) end = policy.size();
        std::string part = policy.substr(start, end - start);
        part.erase(0, part.find_first_not_of(' '));
        if (!part.empty()) out.push_back(part);
        // Steps past the ';'. When none was left, end equals the size, so start goes past it and
        // the loop ends.
        start = end + 1;
    }
    return out;
}

TEST(ContentSecurityPolicy, LimitsTheConsoleToItsFilesAndTheApi) {
    const auto policy = directives(console_content_security_policy(web_config()));
    for (const char* expected : {"default-src 'self'", "script-src 'self'",
                                 "connect-src 'self' http://127.0.0.1:8787",
                                 "img-src 'self' blob: https://api.dicebear.com http://127.0.0.1:8787",
                                 "object-src 'none'", "base-uri 'none'", "form-action 'self'",
                                 "frame-ancestors 'none'"}) {
        // Only presence is checked; order and any further directives do not matter.
        EXPECT_NE(std::find(policy.begin(), policy.end(), expected), policy.end()) << expected;
    }
    // Each directive once: a browser obeys only the first of a repeated one.
    std::set<std::string> names;
    // A directive's name is the text before its first space.
    for (const auto& d : policy) EXPECT_TRUE(names.insert(d.substr(0, d.find(' '))).second) << d;
    // Nothing lets an inline or evaluated script run.
    for (const auto& d : policy) {
        if (d.starts_with("script-src") || d.starts_with("default-src")) {
            EXPECT_EQ(d.find("unsafe"), std::string::npos) << d;
        }
    }

    AppConfig own = web_config();
    own.content_security_policy = "default-src 'none'";
    // A configured policy replaces the built one word for word.
    EXPECT_EQ(console_content_security_policy(own), "default-src 'none'");
}

TEST(NavigationPolicy, KeepsTheViewOnTheConsoleAndTheSignInPages) {
    const AppConfig config = web_config();
    const NavigationPolicy with_shell(config, true);
    const NavigationPolicy without_shell(config, false);
    using V = NavigationVerdict;
    struct Case {
        const char* url;
        bool gesture;
        V verdict;
        V without_shell;
    };
    // Blob URLs pass only when they wrap the console origin. The API and sign-in origins pass
    // without a user gesture. An unknown https page opens in the browser only with a gesture, and
    // another port on the API host counts as a different origin. Hosts that only look alike, by
    // suffix or by userinfo before "@", are refused.
    for (const Case& c : std::initializer_list<Case>{
             {"lumora://app/index.html", false, V::Allow, V::Allow},
             {"lumora://app/sso/result?ticket=1", true, V::Allow, V::Allow},
             {"about:blank", false, V::Allow, V::Allow},
             {"blob:lumora://app/5f0c9a1e-3b2d-4c8e-9f6a-1d2e3f4a5b6c", false, V::Allow, V::Allow},
             {"blob:https://evil.test/5f0c9a1e", true, V::Refuse, V::Refuse},
             {"http://127.0.0.1:8787/api/v1/auth/sso/feishu/authorize?x=1", false, V::Allow, V::Allow},
             {"https://login.example.com/oauth", false, V::Allow, V::Allow},
             {"https://docs.example.com/help", true, V::OpenInBrowser, V::Refuse},
             {"https://docs.example.com/help", false, V::Refuse, V::Refuse},
             {"http://127.0.0.1:9999/", true, V::OpenInBrowser, V::Refuse},
             {"lumora://evil/index.html", true, V::Refuse, V::Refuse},
             {"file:///etc/passwd", true, V::Refuse, V::Refuse},
             {"data:text/html,<script>1</script>", true, V::Refuse, V::Refuse},
             {"mailto:someone@example.com", true, V::Refuse, V::Refuse},
             {"lumora-monetization://sso/result?ticket=1", true, V::Refuse, V::Refuse},
             {"https://login.example.com.evil.test/", false, V::Refuse, V::Refuse},
             {"https://login.example.com@evil.test/", false, V::Refuse, V::Refuse},
         }) {
        EXPECT_EQ(with_shell.decide(c.url, c.gesture), c.verdict) << c.url;
        EXPECT_EQ(without_shell.decide(c.url, c.gesture), c.without_shell) << c.url;
    }
}

TEST(NavigationPolicy, ADevelopmentServerTakesTheConsolesPlace) {
    AppConfig config = web_config();
    config.dev_server_url = "http://127.0.0.1:5173/";
    config.dev_server_origin = "http://127.0.0.1:5173";
    const NavigationPolicy policy(config, true);
    EXPECT_EQ(policy.decide("http://127.0.0.1:5173/settlements", false), NavigationVerdict::Allow);
    EXPECT_EQ(policy.decide("lumora://app/index.html", false), NavigationVerdict::Refuse);
    EXPECT_TRUE(policy.may_use_clipboard("http://127.0.0.1:5173/"));
    EXPECT_FALSE(policy.may_use_clipboard("lumora://app/"));
}

TEST(NavigationPolicy, OnlyTheConsoleUsesTheClipboard) {
    const NavigationPolicy policy(web_config(), true);
    EXPECT_TRUE(policy.may_use_clipboard("lumora://app/settlements"));
    for (const char* other : {"http://127.0.0.1:8787/api/v1/auth/sso/feishu/authorize", "https://login.example.com/",
                              "about:blank", "data:text/html,x", ""}) {
        EXPECT_FALSE(policy.may_use_clipboard(other)) << other;
    }
}

TEST(NavigationPolicy, OnlyTheConsolesOwnExportsAreDownloaded) {
    const NavigationPolicy policy(web_config(), true);
    // Both must hold: the page is the console, and the target is the console's own file or a blob
    // of its origin.
    EXPECT_TRUE(policy.may_download("lumora://app/audit", "blob:lumora://app/5f0c9a1e"));
    EXPECT_TRUE(policy.may_download("lumora://app/audit", "lumora://app/assets/report.csv"));
    EXPECT_FALSE(policy.may_download("lumora://app/audit", "https://evil.test/payload.exe"));
    EXPECT_FALSE(policy.may_download("lumora://app/audit", "blob:https://evil.test/5f0c9a1e"));
    EXPECT_FALSE(policy.may_download("http://127.0.0.1:8787/api/v1/auth/sso/feishu/authorize",
                                     "blob:lumora://app/5f0c9a1e"));
    // A data: target is refused even from the console page.
    EXPECT_FALSE(policy.may_download("lumora://app/", "data:application/octet-stream,x"));
}

}  // namespace
}  // namespace lumora::fw
