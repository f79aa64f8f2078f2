#pragma once
// fw::Window over a top-level HWND. Win32 works in physical pixels once the process is
// per-monitor DPI aware (its manifest says so), so sizes pass through unscaled; the
// minimum size is kept here and enforced on WM_GETMINMAXINFO.
#include <windows.h>

#include "framework/window.hpp"

namespace lumora::fw::win32 {

class Win32Window final : public Window {
public:
    explicit Win32Window(HWND hwnd) : hwnd_(hwnd) {}

    Result<bool> is_maximized() override;
    Result<bool> is_fullscreen() override;
    Result<std::optional<MonitorInfo>> current_monitor() override;
    Result<std::optional<MonitorInfo>> primary_monitor() override;
    Result<PhysicalSize> inner_size() override;
    Result<PhysicalSize> outer_size() override;
    Result<void> set_min_inner_size(PhysicalSize size) override;
    Result<void> set_inner_size(PhysicalSize size) override;
    Result<void> set_outer_position(PhysicalPosition position) override;
    Result<void> show() override;
    Result<void> unminimize() override;
    Result<void> focus() override;

    HWND hwnd() const { return hwnd_; }
    // WM_GETMINMAXINFO: the minimum inner size as a minimum window size.
    void apply_min_size(MINMAXINFO& info) const;
    // The window's outer size for a client area of `size` at its current DPI.
    SIZE outer_for_inner(PhysicalSize size) const;

private:
    PhysicalSize min_inner_{};
    HWND hwnd_;
};

// The monitor's work area and scale factor (its effective DPI over 96).
std::optional<MonitorInfo> monitor_info(HMONITOR monitor);

}  // namespace lumora::fw::win32
