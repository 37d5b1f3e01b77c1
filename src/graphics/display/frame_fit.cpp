/*
 * Computes how a screen of fixed size is scaled into a window and maps window positions back to
 * screen pixels. Drawing and pointer mapping both go through fit_frame, so they agree on where the
 * frame lies.
 */
#include "graphics/display/frame_fit.h"

#include <algorithm>
#include <cstdint>

namespace pelicardia {

namespace {

std::int32_t scaled(std::int32_t length, double scale) {
    // Fractions are cut off, so a scaled length does not exceed the area it was fitted to, except
    // where the minimum of one pixel applies.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(length * scale));
}

// The largest scale at which the screen fits into the area.
double scale_to_fit(Point screen, Point area) {
    // The tighter direction decides. Raising the divisor to 1 avoids dividing by zero for an empty
    // screen.
    return std::min(static_cast<double>(area.x) / std::max(screen.x, 1),
                    static_cast<double>(area.y) / std::max(screen.y, 1));
}

} // namespace

Point initial_window_size(Point screen, int zoom, Point usable) {
    const double fitting = scale_to_fit(screen, usable);
    double scale = 1.0;
    if (zoom > 0 && zoom <= fitting) {
        scale = zoom;
    } else if (fitting >= 1.0) {
        // Cut down to a whole zoom: a 320x240 screen in 1000x700 would fit at about 2.9, so it
        // opens at 2, as 640x480.
        scale = static_cast<std::int32_t>(fitting);
    } else {
        scale = fitting;
    }
    return {scaled(screen.x, scale), scaled(screen.y, scale)};
}

Rect fit_frame(Point screen, Point window) {
    const double scale = scale_to_fit(screen, window);
    const Point size = {scaled(screen.x, scale), scaled(screen.y, scale)};
    const Point at = {(window.x - size.x) / 2, (window.y - size.y) / 2};
    return {at.x, at.y, at.x + size.x, at.y + size.y};
}

Point window_to_screen(Point at, Point screen, Point window) {
    const Rect frame = fit_frame(screen, window);
    const auto map = [](std::int32_t value, std::int32_t from, std::int32_t to,
                        std::int32_t extent) {
        // For a 320x240 screen in an 800x480 window the frame spans x from 80 to 720: position 400
        // gives 320 * 320 / 640 = 160, and position 10, on the left bar, gives -35, which is
        // clamped to 0.
        const double inside = static_cast<double>(value - from) * extent / std::max(to - from, 1);
        return std::clamp(static_cast<std::int32_t>(inside), 0, std::max(extent - 1, 0));
    };
    return {map(at.x, frame.left, frame.right, screen.x),
            map(at.y, frame.top, frame.bottom, screen.y)};
}

} // namespace pelicardia
