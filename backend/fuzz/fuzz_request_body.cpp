// Request bodies come from any client on the network. Decoding them and the field checks
// every route uses must answer bad input with an ApiError (a 4xx), never crash or throw
// anything else (which would turn into a 500).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "context.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace {

template <typename F>
void expect_api_error_only(F&& check) {
    try {
        check();
    } catch (const lumora::ApiError& e) {
        if (e.status < 400 || e.status > 499) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lumora::App app;  // no database: only decoding runs here
    httplib::Request req;
    httplib::Response res;
    req.method = "POST";
    req.set_header("Content-Type", "application/json");
    req.body.assign(reinterpret_cast<const char*>(data), size);
    lumora::Ctx ctx(app, req, res);

    const nlohmann::json* body = nullptr;
    expect_api_error_only([&] { body = &ctx.body(); });
    if (!body) return 0;
    const auto& b = *body;
    // The field checks, over whatever keys the body has and a few common ones.
    std::vector<std::string> keys = {"name", "amount", "enabled", "ids", "date", "from", "limit"};
    for (auto it = b.begin(); it != b.end() && keys.size() < 16; ++it) keys.push_back(it.key());
    for (const auto& k : keys) {
        expect_api_error_only([&] { (void)lumora::req_string(b, k); });
        expect_api_error_only([&] { (void)lumora::opt_string(b, k, 8); });
        expect_api_error_only([&] { (void)lumora::req_bool(b, k); });
        expect_api_error_only([&] { (void)lumora::opt_bool(b, k); });
        expect_api_error_only([&] { (void)lumora::req_string_list(b, k, 4, false); });
        expect_api_error_only([&] { (void)lumora::req_int(b, k, -1000, 1000000); });
        expect_api_error_only([&] {
            auto s = lumora::opt_string(b, k, 64);
            if (!s) return;
            (void)lumora::valid_date(*s);
            (void)lumora::valid_iso_instant(*s);
            (void)lumora::parse_micros(*s, k);
        });
    }
    return 0;
}
