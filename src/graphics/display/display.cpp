/*
 * Chooses the adapter that frames go to and does the part of presenting that adapters share.
 * Create logs the request as it came, fills in its defaults and opens the SDL window or the
 * memory-only display, as the device profile says. Each present then hands the back buffer to a
 * waiting capture, counts the frame and leaves the showing to the adapter's show_frame.
 */
#include "graphics/display/display.h"

#include "graphics/display/headless/headless_display.h"
#include "graphics/display/sdl/sdl_display.h"
#include "graphics/render_surface.h"
#include "platform/device_profile.h"
#include "runtime/log.h"

#include <cstdio>
#include <utility>

namespace pelicardia {

namespace {

void log_creation(platform::WindowHandle window, const DisplayParams& requested) {
    char line[128];
    std::snprintf(line, sizeof line, "Display::Create( hwnd = %08llX, W:%d, H:%d, O:%d, S:%d )\n",
                  static_cast<unsigned long long>(window), requested.width, requested.height,
                  requested.orientation, requested.swap_effect);
    log() << line;
}

// This platform has no hardware orientation to rotate from: every request gets the screen as
// it is, with the requested size where one is given.
DisplayParams in_effect(const DisplayParams& requested, const platform::DeviceProfile& profile) {
    // Width and height are filled in separately: a request of 0x300 on a 480x640 screen becomes
    // 480x300. The orientation is passed on as requested.
    DisplayParams parameters = requested;
    if (parameters.width <= 0) {
        parameters.width = profile.screen_width;
    }
    if (parameters.height <= 0) {
        parameters.height = profile.screen_height;
    }
    if (parameters.swap_effect == 0) {
        log() << u"Swap effect forced to SWAP_DISCARD\n";
        parameters.swap_effect = 1;
    }
    return parameters;
}

} // namespace

std::unique_ptr<Display> Display::Create(platform::WindowHandle window,
                                         const DisplayParams& requested) {
    log_creation(window, requested);
    const platform::DeviceProfile profile = platform::read_device_profile();
    const DisplayParams parameters = in_effect(requested, profile);
    if (profile.display == platform::DisplayKind::sdl) {
        return open_sdl_display(window, parameters, profile);
    }
    return open_headless_display(parameters, profile);
}

Display::Display(const DisplayParams& parameters, int dpi) : m_parameters(parameters), m_dpi(dpi) {}

Display::~Display() = default;

ScreenInfo Display::screen_info() const {
    const ScreenInfo info{{m_parameters.width, m_parameters.height}, m_dpi};
    log() << u"LOGPIXELSY=" << info.dpi << u"\n";
    log() << u"result.size=" << std::pair(info.size.x, info.size.y) << u"\n";
    return info;
}

void Display::present(std::uint32_t) {
    if (m_capture) {
        // Emptied before the call, so a capture runs once, and one that asks for another capture
        // while it runs leaves that request in place for the next frame.
        const auto capture = std::exchange(m_capture, nullptr);
        capture(back_buffer());
    }
    ++m_frames_presented;
    // Comes after the capture because the back buffer is only promised to be valid until the frame
    // is presented.
    show_frame();
}

// There is room for one request: a second before the next present replaces the first, and an empty
// function cancels it.
void Display::capture_next_frame(std::function<void(const PixelSurface&)> capture) {
    m_capture = std::move(capture);
}

std::unique_ptr<PixelSurface> Display::create_memory_surface(std::int32_t width,
                                                             std::int32_t height) {
    // Qualified, since inside the class the plain name would find this two-argument member instead
    // of the free function.
    return pelicardia::create_memory_surface({width, height});
}

std::unique_ptr<PixelSurface> Display::create_dib_surface(std::int32_t width, std::int32_t height) {
    return create_memory_surface(width, height);
}

} // namespace pelicardia
