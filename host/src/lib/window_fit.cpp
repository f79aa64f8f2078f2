/*
 * Fits a window inside the work area of its monitor and refits it when it lands on another monitor
 * or its scale factor changes. fit_window_to_monitor reads the window's state, monitor, inner size
 * and outer size. It computes a shrunken inner size, a lowered minimum size and a centred
 * position, then sends these back to the window in that order. WindowRefitter::handle receives
 * window events and keeps the last monitor seen, guarded by a mutex. When a refit is due it calls
 * refit, which runs the fit and logs any error. Both monitor_of and the fit fall back from the
 * current monitor to the primary one; monitor_of treats a failed query as "no monitor", while the
 * fit stops on it.
 */
#include "lib/window_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/log.hpp"

namespace lumora {

namespace {

// Both int32 limits are exactly representable as doubles, so round_saturating compares and
// converts them without rounding error.
constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());

bool same_scale(double a, double b) {
    // NaN never equals itself, so two NaN scales are treated as equal here; otherwise a monitor
    // with an unusable scale would differ from itself on every move.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same_monitor(const fw::MonitorInfo& a, const fw::MonitorInfo& b) {
    return a.work_area == b.work_area && same_scale(a.scale_factor, b.scale_factor);
}

// Available inner extent along one axis: 9/10 of the work area or the work area
// less a margin on both sides, whichever is smaller, less the window frame.
std::int64_t available_inner(std::int64_t work, std::int64_t frame, std::int64_t margin) {
    work = std::max<std::int64_t>(work, 0);
    // For example, a work width of 1920 with a margin of 16 gives min(1728, 1888) = 1728, while a
    // width of 200 gives min(180, 168) = 168.
    const std::int64_t outer = std::min(work * 9 / 10, std::max<std::int64_t>(work - 2 * margin, 0));
    // The floor of 1 keeps the result a valid size even when the frame is as large as the work
    // area or larger.
    return std::max<std::int64_t>(std::max<std::int64_t>(outer - frame, 0), 1);
}

}  // namespace

std::int64_t round_saturating(double value) {
    if (std::isnan(value)) return 0;
    // For example, 2.5 becomes 3, -2.5 becomes -3, and 1e12 saturates to 2147483647.
    const double rounded = std::round(value);  // halves away from zero
    if (rounded <= kMin) return static_cast<std::int64_t>(kMin);
    if (rounded >= kMax) return static_cast<std::int64_t>(kMax);
    return static_cast<std::int64_t>(rounded);
}

double effective_scale(double reported) {
    // Zero, negative, NaN and infinite scale factors all fall back to 1.0.
    return (std::isfinite(reported) && reported > 0.0) ? reported : 1.0;
}

std::optional<fw::MonitorInfo> monitor_of(fw::Window& window) {
    // A query that succeeds but names no monitor falls through to the next choice, just as a
    // failed query does.
    if (auto current = window.current_monitor(); current.ok() && current.value()) {
        return current.value();
    }
    if (auto primary = window.primary_monitor(); primary.ok() && primary.value()) {
        return primary.value();
    }
    return std::nullopt;
}

Result<void> fit_window_to_monitor(fw::Window& window) {
    auto maximized = window.is_maximized();
    if (!maximized) return fail(maximized.error());
    // A maximized or fullscreen window counts as success and is left unchanged.
    if (maximized.value()) return {};
    auto fullscreen = window.is_fullscreen();
    if (!fullscreen) return fail(fullscreen.error());
    if (fullscreen.value()) return {};

    auto current = window.current_monitor();
    if (!current) return fail(current.error());
    std::optional<fw::MonitorInfo> monitor = current.value();
    // The current monitor may be absent without any error; only then is the primary monitor asked
    // for.
    if (!monitor) {
        auto primary = window.primary_monitor();
        if (!primary) return fail(primary.error());
        monitor = primary.value();
    }
    // With no monitor at all, nothing is changed and the call succeeds.
    if (!monitor) return {};

    const fw::WorkArea area = monitor->work_area;
    const double s = effective_scale(monitor->scale_factor);

    auto inner = window.inner_size();
    if (!inner) return fail(inner.error());
    auto outer = window.outer_size();
    if (!outer) return fail(outer.error());
    const std::int64_t a = inner.value().width;
    const std::int64_t b = inner.value().height;
    // The frame extent is outer minus inner, clamped at 0 in case the window system reports an
    // outer size smaller than the inner one.
    const std::int64_t fw = std::max<std::int64_t>(outer.value().width - a, 0);
    const std::int64_t fh = std::max<std::int64_t>(outer.value().height - b, 0);

    // The margin is 16 at scale 1; at scale 1.5 it becomes 24.
    const std::int64_t margin = round_saturating(16.0 * s);
    // The size only ever shrinks: an inner width of 2000 with 1728 available becomes 1728, while a
    // width of 800 stays 800.
    const std::int64_t width = std::max<std::int64_t>(std::min(available_inner(area.width, fw, margin), a), 1);
    const std::int64_t height = std::max<std::int64_t>(std::min(available_inner(area.height, fh, margin), b), 1);

    // The 900×560 minimum is scaled by the monitor, then capped at the fitted size so it never
    // exceeds it; at scale 2, 1800×1120 is capped.
    const fw::PhysicalSize min_size{std::min(width, round_saturating(900.0 * s)),
                                    std::min(height, round_saturating(560.0 * s))};
    // With a work width of 1920, a frame of 16 and a width of 1728, the left edge is area.x +
    // 176/2 = area.x + 88.
    const fw::PhysicalPosition position{
        area.x + std::max<std::int64_t>(area.width - fw - width, 0) / 2,
        area.y + std::max<std::int64_t>(area.height - fh - height, 0) / 2};

    // The minimum is lowered before resizing, so the new inner size is never below the minimum in
    // force when it is requested.
    if (auto r = window.set_min_inner_size(min_size); !r) return r;
    // The resize is skipped when nothing shrank; the window is still repositioned.
    if (width != a || height != b) {
        if (auto r = window.set_inner_size({width, height}); !r) return r;
    }
    return window.set_outer_position(position);
}

WindowRefitter::WindowRefitter(std::optional<fw::MonitorInfo> initial, Logger log)
    : last_(std::move(initial)), log_(std::move(log)) {
    // Without a logger, lines go to log_stream().
    if (!log_) {
        log_ = [](const std::string& line) { std::fputs(line.c_str(), log_stream()); };
    }
}

void WindowRefitter::handle(fw::Window& window, fw::WindowEvent event) {
    switch (event) {
    case fw::WindowEvent::Moved: {
        auto found = monitor_of(window);
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            // A move refits only when a monitor was found and differs from the last one. If no
            // monitor is found, last_ is cleared, so the next monitor found counts as a change.
            changed = found && (!last_ || !same_monitor(*last_, *found));
            last_ = found;
        }
        // The fit runs after the lock is released, so the window calls are not made while the
        // mutex is held.
        if (changed) refit(window);
        break;
    }
    case fw::WindowEvent::ScaleFactorChanged: {
        auto found = monitor_of(window);
        {
            std::lock_guard lock(mutex_);
            last_ = found;
        }
        // A scale change always refits, even on the same monitor.
        refit(window);
        break;
    }
    case fw::WindowEvent::Other:
        break;
    }
}

void WindowRefitter::refit(fw::Window& window) {
    if (auto r = fit_window_to_monitor(window); !r) {
        // Failures are logged and not propagated, so event handling carries on.
        log_("[window-fit] " + r.error() + "\n");
    }
}

}  // namespace lumora
