// The argument object of write_session_credential comes from the page; decoding must
// reject bad input with an error, never crash or throw.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/commands.hpp"

// Parsing without exceptions skips input that is not JSON; only the decoder's handling of parsed
// values is exercised.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto args = nlohmann::json::parse(input, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) return 0;
    auto decoded = lumora::decode_write_credential_args(args);
    if (decoded) {
        // Accepted fields are copied into a Session and dumped with error_handler_t::replace, so
        // invalid UTF-8 from the page is replaced instead of throwing; the text is discarded, only
        // finishing without crash counts.
        lumora::Session s;
        s.access_token = decoded.value().fields.access_token;
        s.refresh_token = decoded.value().fields.refresh_token;
        s.id_token = decoded.value().fields.id_token;
        s.expires_at = decoded.value().fields.expires_at;
        s.org_id = decoded.value().fields.org_id;
        s.user_key = decoded.value().fields.user_key;
        s.scopes = decoded.value().fields.scopes;
        s.updated_by = decoded.value().fields.updated_by;
        (void)lumora::session_credential_json(s).dump(-1, ' ', false,
                                                      nlohmann::json::error_handler_t::replace);
    }
    return 0;
}
