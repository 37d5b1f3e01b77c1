#pragma once

#include "graphics/display/display.h"

#include <memory>

namespace pelicardia {

namespace platform {
struct DeviceProfile;
}

// A real window of the screen's size times the profile's zoom, on X11, Wayland or Xvfb, with
// the window's input as messages. None, with the reason on standard error, when no window can
// be opened.
std::unique_ptr<Display> open_sdl_display(platform::WindowHandle window,
                                          const DisplayParams& parameters,
                                          const platform::DeviceProfile& profile);

} // namespace pelicardia
