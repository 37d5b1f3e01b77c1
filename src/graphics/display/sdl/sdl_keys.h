#pragma once

#include <SDL_keycode.h>

#include <cstdint>

namespace pelicardia {

// The Windows virtual-key code a key of the desktop keyboard stands for, 0 for a key the
// device had no key for. The phone keys sit on function keys: F1 and F2 the soft keys, F3 call,
// F4 end, F6 and F7 volume, F8 star, F9 pound. The digits of the numeric keypad are digits, as
// on a phone's keypad.
std::uintptr_t virtual_key_from_sdl(SDL_Keycode key);

} // namespace pelicardia
