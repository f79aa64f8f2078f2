#pragma once
// Keeps the main window inside the work area of the monitor it is on: shrinks it
// (never grows it) to leave a margin, lowers its minimum size to match and centres it.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "framework/window.hpp"

namespace lumora {

// Rounds to the nearest integer, halves away from zero, saturating at the range of
// a 32-bit window-system coordinate (NaN becomes 0).
std::int64_t round_saturating(double value);

// The scale factor to compute with: the monitor's when it is a positive finite
// number, else 1.0.
double effective_scale(double reported);

// The monitor the window is on: the current one, else the primary one, else none.
// Query failures count as "not found".
std::optional<fw::MonitorInfo> monitor_of(fw::Window& window);

// Fits the window to its monitor. Maximized and fullscreen windows are left alone;
// a failing window query or request stops the routine with its error.
Result<void> fit_window_to_monitor(fw::Window& window);

// The refit handler installed on the main window: remembers the monitor last seen and
// refits when the window lands on a different one or the scale factor changes.
class WindowRefitter {
public:
    using Logger = std::function<void(const std::string& line)>;

    // `initial` is the monitor the window was on when it was first fitted.
    explicit WindowRefitter(std::optional<fw::MonitorInfo> initial, Logger log = {});

    void handle(fw::Window& window, fw::WindowEvent event);

private:
    void refit(fw::Window& window);

    std::mutex mutex_;
    std::optional<fw::MonitorInfo> last_;
    Logger log_;
};

}  // namespace lumora
