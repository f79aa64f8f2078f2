#pragma once
// fw::Window over a GtkWindow. GDK works in application pixels; the interface in
// physical pixels, so every size and position is scaled by the window's factor.
#include <gtk/gtk.h>

#include "framework/window.hpp"

namespace lumora::fw::gtk {

class GtkHostWindow : public Window {
public:
    explicit GtkHostWindow(GtkWindow* window) : window_(window) {}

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

    GtkWindow* gtk_window() const { return window_; }

private:
    int scale() const;
    Result<void> alive() const;

    GtkWindow* window_;
};

}  // namespace lumora::fw::gtk
