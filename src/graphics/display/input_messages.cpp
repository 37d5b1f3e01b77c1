/*
 * Packs keys, text and pointer positions into the parameter layouts of Win32 input messages and
 * posts them to a window, passing on whether the posting succeeded.
 */
#include "graphics/display/input_messages.h"

#include "platform/message_queue.h"

namespace pelicardia {

namespace {

constexpr std::intptr_t repeat_count_one = 1;
// In a key message's lparam the low 16 bits hold the repeat count, bit 30 tells that the key was
// down before, and bit 31 that it is being released. A release therefore sets both bits.
constexpr std::intptr_t previous_state_down = std::intptr_t{1} << 30;
constexpr std::intptr_t transition_up = std::intptr_t{1} << 31;

} // namespace

bool post_key(platform::WindowHandle window, std::uintptr_t virtual_key, bool down, bool repeat) {
    if (down) {
        return platform::post_message(window, platform::WM_KEYDOWN, virtual_key,
                                      repeat_count_one | (repeat ? previous_state_down : 0));
    }
    return platform::post_message(window, platform::WM_KEYUP, virtual_key,
                                  repeat_count_one | previous_state_down | transition_up);
}

bool post_text(platform::WindowHandle window, std::u16string_view text) {
    for (const char16_t unit : text) {
        // Stops at the first failure; the units before it stay posted.
        if (!platform::post_message(window, platform::WM_CHAR, unit, repeat_count_one)) {
            return false;
        }
    }
    return true;
}

bool post_pointer(platform::WindowHandle window, std::uint32_t message, int x, int y) {
    // x goes into the low 16 bits and y into the next 16, so (3, 2) becomes 0x00020003. The mask
    // on x keeps a larger value from spilling into y.
    const auto lparam = static_cast<std::intptr_t>((static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
                                                   (static_cast<std::uint32_t>(x) & 0xFFFF));
    return platform::post_message(window, message, 0, lparam);
}

} // namespace pelicardia
