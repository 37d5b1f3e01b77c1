/*
 * Turns an SDL key code into a Windows virtual-key code. Contiguous ranges are tried first, where
 * the result is a base plus an offset, and a small table then covers keys without such a pattern.
 * No state is kept.
 */
#include "graphics/display/sdl/sdl_keys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pelicardia {

namespace {

// Left and right modifiers share one code, as do both Enter keys, so the side pressed is lost.
constexpr std::array<std::pair<SDL_Keycode, std::uintptr_t>, 24> named_keys = {{
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},       {SDLK_RETURN, 13},      {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},   {SDLK_RSHIFT, 16},   {SDLK_LCTRL, 17},       {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},     {SDLK_RALT, 18},     {SDLK_ESCAPE, 27},      {SDLK_SPACE, 32},
    {SDLK_PAGEUP, 33},   {SDLK_PAGEDOWN, 34}, {SDLK_END, 35},         {SDLK_HOME, 36},
    {SDLK_LEFT, 37},     {SDLK_UP, 38},       {SDLK_RIGHT, 39},       {SDLK_DOWN, 40},
    {SDLK_INSERT, 45},   {SDLK_DELETE, 46},   {SDLK_APPLICATION, 93}, {SDLK_MENU, 93},
}};

constexpr std::uintptr_t vk_f1 = 112;
constexpr int function_keys = 12;

} // namespace

std::uintptr_t virtual_key_from_sdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + static_cast<std::uintptr_t>(key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + static_cast<std::uintptr_t>(key - SDLK_0);
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return '1' + static_cast<std::uintptr_t>(key - SDLK_KP_1);
    }
    // SDL numbers keypad 0 after keypad 9, so the range above misses it.
    if (key == SDLK_KP_0) {
        return '0';
    }
    // F5 gives 112 + 4 = 116, while F13 ends up as 0.
    if (key >= SDLK_F1 && key < SDLK_F1 + function_keys) {
        return vk_f1 + static_cast<std::uintptr_t>(key - SDLK_F1);
    }
    const auto found = std::find_if(named_keys.begin(), named_keys.end(),
                                    [key](const auto& entry) { return entry.first == key; });
    return found != named_keys.end() ? found->second : 0;
}

} // namespace pelicardia
