/*
 * Implements the window interface over a GtkWindow, converting between GDK's application pixels
 * and the interface's physical pixels by the widget's scale factor. Every method first goes
 * through alive() and returns its error when the window pointer is null or no longer a GtkWindow.
 * Getters multiply GDK values by the scale, and setters divide physical values back through
 * to_app_pixels. outer_size prefers the X11 window manager's frame extents, falling back to GDK's
 * frame rectangle for a mapped window and to the inner size otherwise.
 */
#include "framework/gtk/gtk_window.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace lumora::fw::gtk {

namespace {

// Scales each work-area coordinate by the monitor's factor, floored at 1, so 0,0,1280x720 at scale
// 2 becomes 0,0,2560x1440; the scale field carries the factor exactly as GDK reports it.
MonitorInfo describe(GdkMonitor* monitor) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    const int s = std::max(gdk_monitor_get_scale_factor(monitor), 1);
    return MonitorInfo{WorkArea{static_cast<std::int64_t>(area.x) * s, static_cast<std::int64_t>(area.y) * s,
                                static_cast<std::int64_t>(area.width) * s,
                                static_cast<std::int64_t>(area.height) * s},
                       static_cast<double>(gdk_monitor_get_scale_factor(monitor))};
}

// Expects scale of at least 1, as scale() guarantees. For non-negative input, round_up takes the
// ceiling and otherwise truncates: 1001 at scale 2 gives 501 or 500. The clamp to ±2^30 keeps huge
// physical values inside an int.
int to_app_pixels(std::int64_t physical, int scale, bool round_up) {
    std::int64_t v = round_up ? (physical + scale - 1) / scale : physical / scale;
    return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
}

// The window manager's frame around an X11 window, in physical pixels, from
// _NET_FRAME_EXTENTS. A window that has not been mapped yet has no frame: the
// window manager is asked for the extents it will use (_NET_REQUEST_FRAME_EXTENTS)
// and given a moment to answer, so that a hidden window can be fitted frame and all.
std::optional<PhysicalSize> x11_frame(GdkWindow* gdk) {
    // Only X11 windows carry _NET_FRAME_EXTENTS; any other GDK backend reports no frame.
    if (!GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
    GdkDisplay* display = gdk_window_get_display(gdk);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const ::Window xid = GDK_WINDOW_XID(gdk);
    const Atom extents = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");

    // Reads the four CARDINALs left, right, top, bottom; Xlib hands format-32 data back as longs,
    // hence the long cast. Negative entries count as 0, width is left+right and height is
    // top+bottom.
    auto read = [&]() -> std::optional<PhysicalSize> {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The error trap keeps an X error, such as a window that has already gone, from aborting
        // the process; the read then simply yields no frame.
        gdk_x11_display_error_trap_push(display);
        const int status = XGetWindowProperty(xdisplay, xid, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                              &count, &after, &data);
        gdk_x11_display_error_trap_pop_ignored(display);
        std::optional<PhysicalSize> frame;
        if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
            const auto* v = reinterpret_cast<const long*>(data);  // left, right, top, bottom
            frame = PhysicalSize{std::max<long>(v[0], 0) + std::max<long>(v[1], 0),
                                 std::max<long>(v[2], 0) + std::max<long>(v[3], 0)};
        }
        // Freed whenever Xlib returned data, even when the type or count did not match.
        if (data) XFree(data);
        return frame;
    };

    // A mapped window, or one whose extents were already answered, returns here without a round
    // trip.
    if (auto frame = read()) return frame;
    GdkScreen* screen = gdk_window_get_screen(gdk);
    // Without advertised support, no answer would come, so the function does not wait for one.
    if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
        return std::nullopt;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xid;
    request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    // Polls for up to 300 ms, about every 5 ms. XSync flushes the request and waits for the
    // server, so each read sees any property the window manager has set by then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        XSync(xdisplay, False);
        if (auto frame = read()) return frame;
        ::usleep(5000);
    }
    // On timeout the caller falls back to GDK's own view of the frame.
    return std::nullopt;
}

}  // namespace

int GtkHostWindow::scale() const {
    // Floored at 1 so that every division in to_app_pixels has a non-zero divisor.
    return std::max(gtk_widget_get_scale_factor(GTK_WIDGET(window_)), 1);
}

Result<void> GtkHostWindow::alive() const {
    if (!window_ || !GTK_IS_WINDOW(window_)) return fail("the window is gone");
    return {};
}

Result<bool> GtkHostWindow::is_maximized() {
    if (auto r = alive(); !r) return fail(r.error());
    return static_cast<bool>(gtk_window_is_maximized(window_));
}

Result<bool> GtkHostWindow::is_fullscreen() {
    if (auto r = alive(); !r) return fail(r.error());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // A window not yet realized has no GdkWindow and reports not fullscreen rather than an error.
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

Result<std::optional<MonitorInfo>> GtkHostWindow::current_monitor() {
    if (auto r = alive(); !r) return fail(r.error());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // Unrealized windows and windows with no monitor give an empty result, not an error.
    if (!gdk) return std::optional<MonitorInfo>{};
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window_)), gdk);
    if (!monitor) return std::optional<MonitorInfo>{};
    return std::optional<MonitorInfo>{describe(monitor)};
}

Result<std::optional<MonitorInfo>> GtkHostWindow::primary_monitor() {
    if (auto r = alive(); !r) return fail(r.error());
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
    if (!monitor) return std::optional<MonitorInfo>{};
    return std::optional<MonitorInfo>{describe(monitor)};
}

Result<PhysicalSize> GtkHostWindow::inner_size() {
    if (auto r = alive(); !r) return fail(r.error());
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    const int s = scale();
    // gtk_window_get_size works in application pixels, so 800x600 at scale 2 becomes 1600x1200.
    return PhysicalSize{static_cast<std::int64_t>(w) * s, static_cast<std::int64_t>(h) * s};
}

Result<PhysicalSize> GtkHostWindow::outer_size() {
    // inner_size already ran the alive() check, so its error is passed straight on.
    auto inner = inner_size();
    if (!inner) return inner;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gdk) return inner;
    if (auto frame = x11_frame(gdk)) {
        // For example, an inner size of 1600x1200 with extents 4, 4, 60, 4 gives 1608x1264.
        return PhysicalSize{inner.value().width + frame->width, inner.value().height + frame->height};
    }
    // Without the window manager's word the frame of a hidden window is unknown:
    // the outer size is then the inner size.
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) return inner;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    const int s = scale();
    // The frame rectangle is in application pixels; taking the max with the inner size keeps the
    // outer size from ever being smaller than the content.
    return PhysicalSize{std::max<std::int64_t>(static_cast<std::int64_t>(frame.width) * s, inner.value().width),
                        std::max<std::int64_t>(static_cast<std::int64_t>(frame.height) * s, inner.value().height)};
}

Result<void> GtkHostWindow::set_min_inner_size(PhysicalSize size) {
    if (auto r = alive(); !r) return r;
    const int s = scale();
    GdkGeometry geometry{};
    // Rounds up so that the application-pixel minimum covers the whole physical request: 1001 at
    // scale 2 becomes 501, that is 1002 physical. The floor of 1 keeps the hint positive.
    geometry.min_width = std::max(to_app_pixels(size.width, s, true), 1);
    geometry.min_height = std::max(to_app_pixels(size.height, s, true), 1);
    // Only GDK_HINT_MIN_SIZE is set, so the other GdkGeometry fields are ignored.
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    return {};
}

Result<void> GtkHostWindow::set_inner_size(PhysicalSize size) {
    if (auto r = alive(); !r) return r;
    const int s = scale();
    // Rounds down; the floor of 1 keeps the size passed to gtk_window_resize positive even for a
    // zero or negative request.
    gtk_window_resize(window_, std::max(to_app_pixels(size.width, s, false), 1),
                      std::max(to_app_pixels(size.height, s, false), 1));
    return {};
}

Result<void> GtkHostWindow::set_outer_position(PhysicalPosition position) {
    if (auto r = alive(); !r) return r;
    const int s = scale();
    gtk_window_move(window_, to_app_pixels(position.x, s, false), to_app_pixels(position.y, s, false));
    return {};
}

Result<void> GtkHostWindow::show() {
    if (auto r = alive(); !r) return r;
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
}

Result<void> GtkHostWindow::unminimize() {
    if (auto r = alive(); !r) return r;
    gtk_window_deiconify(window_);
    return {};
}

Result<void> GtkHostWindow::focus() {
    if (auto r = alive(); !r) return r;
    // gtk_window_present raises and focuses the window, showing it if it is hidden.
    gtk_window_present(window_);
    return {};
}

}  // namespace lumora::fw::gtk
