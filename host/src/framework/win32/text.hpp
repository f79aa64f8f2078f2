#pragma once
// UTF-8 (the host's text everywhere) to and from UTF-16 (the Windows API's), and the
// system's message for an error code or HRESULT, in UTF-8.
#include <windows.h>

#include <string>
#include <string_view>

namespace lumora::fw::win32 {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// "<the system's message> (0x80070002)"; the code alone when the system has no text for it.
std::string system_message(HRESULT code);

}  // namespace lumora::fw::win32
