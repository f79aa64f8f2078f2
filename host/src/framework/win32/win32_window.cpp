/*
 * Implements the fw::Window operations for one top-level HWND by calling Win32 directly. Queries
 * read the client, window and monitor rectangles, setters resize or move through SetWindowPos, and
 * a failed call becomes an error carrying the system message. The minimum client size is only
 * stored by set_min_inner_size; apply_min_size turns it into a minimum window size when
 * WM_GETMINMAXINFO is handled, using outer_for_inner at the window's current DPI. Both monitor
 * queries go through monitor_info, which gives nothing for a null or unreadable monitor.
 */
#include "framework/win32/win32_window.hpp"

#include <shellscalingapi.h>

#include "framework/win32/text.hpp"

namespace lumora::fw::win32 {

namespace {

Error last_error(const char* what) {
    // GetLastError is per thread and any later Win32 call may overwrite it, so this must run right
    // after the failing call.
    return fail(std::string(what) + ": " + system_message(HRESULT_FROM_WIN32(GetLastError())));
}

UINT dpi_of(HWND hwnd) {
    const UINT dpi = GetDpiForWindow(hwnd);
    // GetDpiForWindow answers 0 when it fails, so the result falls back to 96 rather than reaching
    // a DPI-scaled calculation as zero.
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

std::optional<MonitorInfo> monitor_info(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // cbSize must be set before GetMonitorInfoW or the call fails.
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
    UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
    // Only the horizontal DPI feeds the scale; a failure or a zero leaves 96, giving 1.0, while
    // 144 gives 1.5.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) {
        dpi_x = USER_DEFAULT_SCREEN_DPI;
    }
    const RECT& work = info.rcWork;
    // RECT right and bottom are exclusive edges, so a work rect of {0, 0, 1920, 1040} becomes
    // width 1920 and height 1040.
    return MonitorInfo{.work_area = {work.left, work.top, work.right - work.left, work.bottom - work.top},
                       .scale_factor = static_cast<double>(dpi_x) / USER_DEFAULT_SCREEN_DPI};
}

Result<bool> Win32Window::is_maximized() {
    return IsZoomed(hwnd_) != FALSE;
}

Result<bool> Win32Window::is_fullscreen() {
    // The window never goes fullscreen (its configuration does not ask for it).
    return false;
}

Result<std::optional<MonitorInfo>> Win32Window::current_monitor() {
    // MONITOR_DEFAULTTONULL yields a null handle when the window is on no monitor, which
    // monitor_info turns into an empty optional.
    return monitor_info(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL));
}

Result<std::optional<MonitorInfo>> Win32Window::primary_monitor() {
    return monitor_info(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

Result<PhysicalSize> Win32Window::inner_size() {
    RECT rect{};
    if (!GetClientRect(hwnd_, &rect)) return last_error("GetClientRect");
    // The client rectangle always has left and top at 0, so this is right by bottom.
    return PhysicalSize{rect.right - rect.left, rect.bottom - rect.top};
}

Result<PhysicalSize> Win32Window::outer_size() {
    RECT rect{};
    if (!GetWindowRect(hwnd_, &rect)) return last_error("GetWindowRect");
    return PhysicalSize{rect.right - rect.left, rect.bottom - rect.top};
}

SIZE Win32Window::outer_for_inner(PhysicalSize size) const {
    RECT rect{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    // FALSE means no menu bar. The result is not checked: on failure the rect stays the client
    // size.
    AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi_of(hwnd_));
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void Win32Window::apply_min_size(MINMAXINFO& info) const {
    // Both zero or negative means no minimum was set, and the Windows default is kept; if only one
    // is positive, both are still converted.
    if (min_inner_.width <= 0 && min_inner_.height <= 0) return;
    const SIZE outer = outer_for_inner(min_inner_);
    info.ptMinTrackSize.x = outer.cx;
    info.ptMinTrackSize.y = outer.cy;
}

Result<void> Win32Window::set_min_inner_size(PhysicalSize size) {
    // Nothing resizes here; the value applies from the next WM_GETMINMAXINFO.
    min_inner_ = size;
    return {};
}

Result<void> Win32Window::set_inner_size(PhysicalSize size) {
    const SIZE outer = outer_for_inner(size);
    // SetWindowPos takes the outer size, hence the conversion from the client size first.
    if (!SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        return last_error("SetWindowPos");
    }
    return {};
}

Result<void> Win32Window::set_outer_position(PhysicalPosition position) {
    if (!SetWindowPos(hwnd_, nullptr, static_cast<int>(position.x), static_cast<int>(position.y), 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        return last_error("SetWindowPos");
    }
    return {};
}

Result<void> Win32Window::show() {
    if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
    return {};
}

Result<void> Win32Window::unminimize() {
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    return {};
}

Result<void> Win32Window::focus() {
    // A dialog the window owns (a message box) is what takes the foreground and the keys:
    // the window itself is disabled while it is up. Windows lets a process take the
    // foreground only in some cases; otherwise the task bar button flashes.
    HWND target = GetLastActivePopup(hwnd_);
    // With no owned popup, GetLastActivePopup returns the window itself; a disabled popup also
    // falls back to the window.
    if (!target || !IsWindowEnabled(target)) target = hwnd_;
    if (!SetForegroundWindow(target)) {
        // FLASHW_TIMERNOFG keeps the task bar button flashing until the window reaches the
        // foreground.
        FLASHWINFO flash{sizeof(FLASHWINFO), hwnd_, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
        FlashWindowEx(&flash);
    }
    return {};
}

}  // namespace lumora::fw::win32
