#pragma once

#include "graphics/display/display.h"

#include <memory>

namespace pelicardia {

namespace platform {
struct DeviceProfile;
}

// A real window on X11, Wayland or Xvfb, of the screen's size at the largest zoom that fits the
// desktop (see initial_window_size), or filling the display with the display's usable area as
// the screen when the profile asks for that; the window's input comes as messages. None, with the
// reason on standard error, when no window can be opened.
std::unique_ptr<Display> open_sdl_display(platform::WindowHandle window,
                                          const DisplayParams& parameters,
                                          const platform::DeviceProfile& profile);

} // namespace pelicardia
