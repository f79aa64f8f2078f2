#pragma once
// Where the host's log lines go: standard error, unless start-up named another stream.
// A Windows GUI program started from the Start menu or through a link has no standard
// error; its framework backend then opens a log file and sets it here.
#include <cstdio>

namespace lumora {

namespace detail {
inline std::FILE*& log_stream_slot() {
    static std::FILE* stream = nullptr;
    return stream;
}
}  // namespace detail

inline std::FILE* log_stream() {
    std::FILE* stream = detail::log_stream_slot();
    return stream ? stream : stderr;
}

// Set once, at start-up, before any other thread logs.
inline void set_log_stream(std::FILE* stream) { detail::log_stream_slot() = stream; }

}  // namespace lumora
