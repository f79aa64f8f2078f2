/*
 * Tests fit_window_to_monitor, round_saturating and WindowRefitter against a FakeWindow that
 * answers queries from plain fields and records each change it is asked for. Each fit case sets
 * the monitor, inner size and frame, runs the fit, then checks the recorded minimum size, resize
 * and move. The failing field makes one named call return an error, so tests can check that the
 * fit stops at that step. Refitter tests drive handle() through a sequence of events and monitor
 * changes, calling forget_requests between steps so each step's request count stands on its own.
 */
#include "lib/window_fit.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using fw::MonitorInfo;
using fw::PhysicalPosition;
using fw::PhysicalSize;
using fw::WindowEvent;
using fw::WorkArea;

// A window that records the requests it gets and answers queries from its fields.
class FakeWindow : public fw::Window {
public:
    bool maximized = false;
    bool fullscreen = false;
    std::optional<MonitorInfo> current;
    std::optional<MonitorInfo> primary;
    PhysicalSize inner{1280, 800};
    PhysicalSize frame{0, 0};
    // Set this to one operation's name to make only that call return the error "<name> failed";
    // every other call still succeeds.
    std::string failing;  // name of the operation that fails

    // Each optional holds the last value requested, so a test can tell "never asked" from "asked
    // with the current value".
    std::optional<PhysicalSize> min_size;
    std::optional<PhysicalSize> resized;
    std::optional<PhysicalPosition> moved;
    // Counts only successful calls made through apply(), including show, unminimize and focus, so
    // zero means no change was requested at all.
    int requests = 0;

    Result<bool> is_maximized() override { return check("is_maximized", maximized); }
    Result<bool> is_fullscreen() override { return check("is_fullscreen", fullscreen); }
    Result<std::optional<MonitorInfo>> current_monitor() override { return check("current_monitor", current); }
    Result<std::optional<MonitorInfo>> primary_monitor() override { return check("primary_monitor", primary); }
    Result<PhysicalSize> inner_size() override { return check("inner_size", inner); }
    // Derived as inner plus frame, so it follows any set_inner_size the fit made earlier.
    Result<PhysicalSize> outer_size() override {
        return check("outer_size", PhysicalSize{inner.width + frame.width, inner.height + frame.height});
    }
    Result<void> set_min_inner_size(PhysicalSize s) override { return apply("set_min_inner_size", [&] { min_size = s; }); }
    Result<void> set_inner_size(PhysicalSize s) override {
        // Also updates inner, so a later outer_size or inner_size query sees the new size, as a
        // real window would.
        return apply("set_inner_size", [&] { resized = s; inner = s; });
    }
    Result<void> set_outer_position(PhysicalPosition p) override { return apply("set_outer_position", [&] { moved = p; }); }
    Result<void> show() override { return apply("show", [] {}); }
    Result<void> unminimize() override { return apply("unminimize", [] {}); }
    Result<void> focus() override { return apply("focus", [] {}); }

    // Clears the records between refitter steps; the queried fields (monitors, inner, frame) are
    // left as they are.
    void forget_requests() {
        min_size.reset();
        resized.reset();
        moved.reset();
        requests = 0;
    }

private:
    template <class T>
    Result<T> check(const std::string& name, T value) {
        if (failing == name) return fail(name + " failed");
        return value;
    }
    template <class F>
    Result<void> apply(const std::string& name, F f) {
        // Returns before counting or applying, so a failed request leaves no trace in requests or
        // the recorded fields.
        if (failing == name) return fail(name + " failed");
        ++requests;
        f();
        return {};
    }
};

MonitorInfo monitor(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, double scale = 1.0) {
    return MonitorInfo{WorkArea{x, y, w, h}, scale};
}

// want_resize is nullopt when the size must stay the same; want_position is the outer top-left
// corner in the work area's coordinates.
struct FitCase {
    const char* name;
    MonitorInfo monitor;
    PhysicalSize inner;
    PhysicalSize frame;
    PhysicalSize want_min;
    std::optional<PhysicalSize> want_resize;
    PhysicalPosition want_position;
};

TEST(FitWindowToMonitor, ShrinksCentresAndLowersTheMinimumSize) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<FitCase> cases = {
        // 1366 x 728 work area with a 16 x 39 frame: 1213 x 616, centred.
        {"small laptop", monitor(0, 0, 1366, 728), {1280, 800}, {16, 39}, {900, 560}, PhysicalSize{1213, 616},
         {(1366 - 16 - 1213) / 2, (728 - 39 - 616) / 2}},
        // Large work area: size kept, only centred.
        {"large monitor", monitor(0, 0, 2560, 1400), {1280, 800}, {0, 0}, {900, 560}, std::nullopt,
         {640, 300}},
        // Work area offset on a second monitor: the position is relative to it.
        {"second monitor", monitor(2560, 40, 1920, 1040), {1280, 800}, {10, 30}, {900, 560}, std::nullopt,
         {2560 + (1920 - 10 - 1280) / 2, 40 + (1040 - 30 - 800) / 2}},
        // Scale 1.5: margin 24, minimum capped at 1350 x 840 physical pixels.
        {"scale 1.5", monitor(0, 0, 3840, 2100, 1.5), {1920, 1200}, {0, 0}, {1350, 840}, std::nullopt,
         {960, 450}},
        // Scale 1.5 on a small work area: 9/10 of 1600 = 1440 vs 1600 - 48 = 1552.
        {"scale 1.5 small", monitor(0, 0, 1600, 900, 1.5), {1920, 1200}, {0, 0}, {1350, 810},
         PhysicalSize{1440, 810}, {80, 45}},
        // A zero, negative, NaN or infinite scale counts as 1.0.
        {"zero scale", monitor(0, 0, 1366, 728, 0.0), {1280, 800}, {16, 39}, {900, 560}, PhysicalSize{1213, 616},
         {68, 36}},
        {"NaN scale", monitor(0, 0, 1366, 728, nan), {1280, 800}, {16, 39}, {900, 560}, PhysicalSize{1213, 616},
         {68, 36}},
        {"negative scale", monitor(0, 0, 1366, 728, -2.0), {1280, 800}, {16, 39}, {900, 560},
         PhysicalSize{1213, 616}, {68, 36}},
        {"infinite scale", monitor(0, 0, 1366, 728, inf), {1280, 800}, {16, 39}, {900, 560},
         PhysicalSize{1213, 616}, {68, 36}},
        // A frame wider than the available space: inner size floored at 1, window at the left/top edge.
        {"tiny work area", monitor(5, 7, 20, 10), {1280, 800}, {40, 40}, {1, 1}, PhysicalSize{1, 1}, {5, 7}},
        // An empty work area still leaves a 1 x 1 window.
        {"empty work area", monitor(0, 0, 0, 0), {800, 600}, {0, 0}, {1, 1}, PhysicalSize{1, 1}, {0, 0}},
        // Halves round away from zero: at 33/32 the margin 16.5 becomes 17 (width 300 - 34 = 266)
        // and the minimum height 577.5 becomes 578.
        {"half-way scale", monitor(0, 0, 300, 1000, 1.03125), {1500, 900}, {0, 0}, {266, 578},
         PhysicalSize{266, 900}, {17, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow w;
        w.current = c.monitor;
        w.inner = c.inner;
        w.frame = c.frame;
        ASSERT_TRUE(fit_window_to_monitor(w).ok());
        ASSERT_TRUE(w.min_size);
        EXPECT_EQ(*w.min_size, c.want_min);
        // A resize is expected only if it really changes the size; an expected size equal to the
        // current one must produce no set_inner_size call.
        if (c.want_resize && *c.want_resize != c.inner) {
            ASSERT_TRUE(w.resized);
            EXPECT_EQ(*w.resized, *c.want_resize);
        } else {
            EXPECT_FALSE(w.resized) << "the size must only be set when it changes";
        }
        ASSERT_TRUE(w.moved);
        EXPECT_EQ(*w.moved, c.want_position);
    }
}

TEST(FitWindowToMonitor, NeverGrowsTheWindow) {
    FakeWindow w;
    w.current = monitor(0, 0, 2560, 1400);
    w.inner = {700, 500};
    ASSERT_TRUE(fit_window_to_monitor(w).ok());
    EXPECT_FALSE(w.resized);
    // The minimum is lowered to the window's own smaller size instead of the default 900 x 560.
    EXPECT_EQ(*w.min_size, (PhysicalSize{700, 500}));
}

TEST(FitWindowToMonitor, LeavesMaximizedAndFullscreenWindowsAndMissingMonitorsAlone) {
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        FakeWindow w;
        w.current = monitor(0, 0, 1366, 728);
        if (variant == 0) w.maximized = true;
        if (variant == 1) w.fullscreen = true;
        // primary is never set in this test, so the window has no monitor at all.
        if (variant == 2) w.current.reset();  // no current and no primary monitor
        ASSERT_TRUE(fit_window_to_monitor(w).ok());
        EXPECT_EQ(w.requests, 0);
    }
}

TEST(FitWindowToMonitor, FallsBackToThePrimaryMonitor) {
    FakeWindow w;
    w.primary = monitor(100, 0, 2560, 1400);
    ASSERT_TRUE(fit_window_to_monitor(w).ok());
    // With current unset, the fit centres on the primary monitor: x = 100 + (2560 - 1280) / 2 =
    // 740 and y = (1400 - 800) / 2 = 300.
    EXPECT_EQ(*w.moved, (PhysicalPosition{740, 300}));
}

TEST(FitWindowToMonitor, StopsAtTheFirstFailingStepWithItsError) {
    // The steps are listed in the order the fit calls them. set_outer_position comes last, so
    // moved stays empty in every case.
    for (const std::string failing : {"is_maximized", "current_monitor", "inner_size", "outer_size",
                                      "set_min_inner_size", "set_inner_size", "set_outer_position"}) {
        SCOPED_TRACE(failing);
        FakeWindow w;
        w.current = monitor(0, 0, 1366, 728);
        w.failing = failing;
        auto r = fit_window_to_monitor(w);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), failing + " failed");
        EXPECT_FALSE(w.moved) << "nothing after the failing step runs";
    }
}

TEST(RoundSaturating, RoundsHalvesAwayFromZeroAndSaturates) {
    EXPECT_EQ(round_saturating(2.5), 3);
    EXPECT_EQ(round_saturating(-2.5), -3);
    EXPECT_EQ(round_saturating(2.4999), 2);
    EXPECT_EQ(round_saturating(1e30), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(round_saturating(-1e30), std::numeric_limits<std::int32_t>::min());
    // NaN has no integer value and maps to 0 instead of saturating.
    EXPECT_EQ(round_saturating(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(WindowRefitter, RefitsOnlyWhenTheWindowLandsOnAnotherMonitor) {
    FakeWindow w;
    const auto first = monitor(0, 0, 2560, 1400);
    const auto second = monitor(2560, 0, 1366, 728);
    w.current = first;
    std::vector<std::string> log;
    WindowRefitter refitter(first, [&](const std::string& line) { log.push_back(line); });

    // The window's monitor equals the one given to the constructor, so nothing is refitted.
    refitter.handle(w, WindowEvent::Moved);  // moved within the same monitor
    EXPECT_EQ(w.requests, 0);

    w.current = second;  // dragged to a smaller monitor
    refitter.handle(w, WindowEvent::Moved);
    ASSERT_TRUE(w.resized);
    // The new monitor gives a width of 1366 * 0.9, which rounds to 1229, and the window is centred
    // from that monitor's left edge at 2560.
    EXPECT_EQ(w.moved->x, 2560 + (1366 - 1229) / 2);

    w.forget_requests();
    refitter.handle(w, WindowEvent::Moved);  // still there
    EXPECT_EQ(w.requests, 0);

    // Same origin and width but a shorter work area: this counts as a different monitor and
    // triggers a refit.
    w.current = monitor(2560, 0, 1366, 700);  // same monitor, work area changed (task bar)
    refitter.handle(w, WindowEvent::Moved);
    EXPECT_GT(w.requests, 0);

    w.forget_requests();
    // Events other than Moved and ScaleFactorChanged are ignored. The empty log shows that no step
    // of the earlier refits failed.
    refitter.handle(w, WindowEvent::Other);
    EXPECT_EQ(w.requests, 0);
    EXPECT_TRUE(log.empty());
}

TEST(WindowRefitter, NoMonitorIsRememberedAndTheNextOneCountsAsChanged) {
    FakeWindow w;
    const auto only = monitor(0, 0, 1920, 1040);
    WindowRefitter refitter(only);
    // A move that finds no monitor clears the remembered one, so the next monitor found always
    // differs from it.
    refitter.handle(w, WindowEvent::Moved);  // no monitor found: nothing to fit, forgotten
    EXPECT_EQ(w.requests, 0);
    w.current = only;
    refitter.handle(w, WindowEvent::Moved);  // same monitor as at start, but none was remembered
    EXPECT_GT(w.requests, 0);
}

TEST(WindowRefitter, AlwaysRefitsOnAScaleChangeAndLogsFailures) {
    FakeWindow w;
    const auto m = monitor(0, 0, 2560, 1400);
    w.current = m;
    std::vector<std::string> log;
    WindowRefitter refitter(m, [&](const std::string& line) { log.push_back(line); });
    // A scale change refits even though the monitor is unchanged.
    refitter.handle(w, WindowEvent::ScaleFactorChanged);
    EXPECT_GT(w.requests, 0);

    w.failing = "set_outer_position";
    // The failure is only logged, with a "[window-fit] " prefix and a newline; handle() itself
    // reports nothing.
    refitter.handle(w, WindowEvent::ScaleFactorChanged);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "[window-fit] set_outer_position failed\n");
}

TEST(WindowRefitter, ANaNScaleDoesNotCountAsAChangeOnEveryMove) {
    FakeWindow w;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    w.current = monitor(0, 0, 1366, 728, nan);
    WindowRefitter refitter(monitor(0, 0, 1366, 728, nan));
    // NaN never compares equal to itself, so a plain field-by-field comparison would treat every
    // move as a monitor change; zero requests shows that identical NaN scales count as the same
    // monitor.
    refitter.handle(w, WindowEvent::Moved);
    EXPECT_EQ(w.requests, 0);
}

}  // namespace
}  // namespace lumora
