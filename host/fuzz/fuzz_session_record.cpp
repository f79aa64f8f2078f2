// The session record is written by every app of the family, so its reader sees
// whatever another (possibly older or broken) app left behind.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/session_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto session = lumora::parse_session_record(input);
    if (!session) return 0;
    (void)lumora::identity_key(*session);
    // What was accepted writes back and reads again as the same record. Text that is not
    // valid UTF-8 may be refused by the writer (the store reports that as an I/O error).
    std::string written;
    try {
        written = lumora::serialize_session_record(*session);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    auto again = lumora::parse_session_record(written);
    if (!again || !(*again == *session)) std::abort();
    return 0;
}
