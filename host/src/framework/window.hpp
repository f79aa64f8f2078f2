#pragma once
// The window operations the host needs, in physical pixels. No GUI toolkit here:
// the fitting arithmetic and its tests use this interface with a fake window, the
// GTK backend implements it for the real one.
#include <cstdint>
#include <optional>

#include "base/result.hpp"

namespace lumora::fw {

struct PhysicalSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

// The monitor area without task bars, in physical pixels.
struct WorkArea {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const WorkArea&) const = default;
};

struct MonitorInfo {
    WorkArea work_area;
    double scale_factor = 1.0;
    bool operator==(const MonitorInfo&) const = default;
};

enum class WindowEvent { Moved, ScaleFactorChanged, Other };

class Window {
public:
    virtual ~Window() = default;

    virtual Result<bool> is_maximized() = 0;
    virtual Result<bool> is_fullscreen() = 0;
    virtual Result<std::optional<MonitorInfo>> current_monitor() = 0;
    virtual Result<std::optional<MonitorInfo>> primary_monitor() = 0;
    virtual Result<PhysicalSize> inner_size() = 0;
    virtual Result<PhysicalSize> outer_size() = 0;
    virtual Result<void> set_min_inner_size(PhysicalSize size) = 0;
    virtual Result<void> set_inner_size(PhysicalSize size) = 0;
    virtual Result<void> set_outer_position(PhysicalPosition position) = 0;
    virtual Result<void> show() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> focus() = 0;
};

}  // namespace lumora::fw
