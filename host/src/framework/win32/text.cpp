/*
 * Converts text between UTF-8 and UTF-16 with the Windows code-page functions, and turns an
 * HRESULT into the system's message for it in UTF-8. Each converter asks for the output length
 * with a first call and fills a buffer of exactly that size with a second.
 */
#include "framework/win32/text.hpp"

#include <cstdio>

namespace lumora::fw::win32 {

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    // The first call, with no output buffer, returns the needed length in UTF-16 units rather than
    // bytes. A result of zero or less leaves the output empty instead of failing.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    }
    return out;
}

std::string system_message(HRESULT code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // `length` counts wide characters without the terminator. The system allocates `buffer`
    // itself, and LocalFree releases it even when no text came back.
    std::string message = length ? narrow(std::wstring_view(buffer, length)) : std::string();
    if (buffer) LocalFree(buffer);
    // Trailing line breaks, spaces and periods are stripped so the code can follow in parentheses;
    // a message ending in ".\r\n" loses all three characters.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    char hex[16];
    // "0x" plus eight hex digits plus the terminator is 11 characters, which fits in 16.
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return message.empty() ? std::string(hex) : message + " (" + hex + ")";
}

}  // namespace lumora::fw::win32
