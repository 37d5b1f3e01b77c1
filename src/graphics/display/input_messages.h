#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string_view>

namespace pelicardia {

// User input posted to the main window as the device's window system delivered it. Display
// adapters and scripted runs both go through here, so the window procedure cannot tell a
// script from a user.

// WM_KEYDOWN (lparam bit 30 set for an auto-repeat) or WM_KEYUP of a virtual key.
bool post_key(platform::WindowHandle window, std::uintptr_t virtual_key, bool down, bool repeat);
// One WM_CHAR per UTF-16 unit.
bool post_text(platform::WindowHandle window, std::u16string_view text);
// WM_LBUTTONDOWN, WM_MOUSEMOVE or WM_LBUTTONUP at screen pixel (x, y), each 0..65535.
bool post_pointer(platform::WindowHandle window, std::uint32_t message, int x, int y);

} // namespace pelicardia
