/*
 * Translates SDL events into window messages for the main window. pump drains what is waiting and
 * wait blocks for a single event; both hand it to translate, which passes it on by kind. Mouse and
 * finger positions end in post_pointer_at_window, which turns them into screen pixels. Exposure is
 * the exception: it posts no message but calls back to the display directly. The state kept
 * between events is whether the mouse button is down and which finger the pointer follows.
 */
#include "graphics/display/sdl/sdl_events.h"

#include "graphics/display/frame_fit.h"
#include "graphics/display/input_messages.h"
#include "graphics/display/sdl/sdl_keys.h"
#include "platform/text.h"

#include <SDL_touch.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pelicardia {

namespace {

// The values that WM_ACTIVATE carries in its wparam.
constexpr std::uintptr_t wa_active = 1;
constexpr std::uintptr_t wa_inactive = 0;

} // namespace

// SDL_RegisterEvents reserves one event number for wake, and returns the largest 32-bit value when
// none is left, which wait checks for.
SdlEventPump::SdlEventPump(platform::WindowHandle window, SDL_Window* native, int screen_width,
                           int screen_height, std::function<void()> exposed)
    : m_window(window), m_native(native), m_screen_width(screen_width),
      m_screen_height(screen_height), m_exposed(std::move(exposed)),
      m_wake_event(SDL_RegisterEvents(1)) {}

void SdlEventPump::pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        translate(event);
    }
}

bool SdlEventPump::wait(std::optional<std::uint32_t> timeout_ms) {
    // Without an event of its own wake could not end the wait, so the call returns at once instead
    // of blocking.
    if (m_wake_event == static_cast<std::uint32_t>(-1)) {
        return false;
    }
    SDL_Event event;
    // SDL takes the timeout as a signed int, where -1 means to wait forever; unclamped, 0xFFFFFFFF
    // would turn into just that. No timeout at all waits until an event comes.
    const int got =
        timeout_ms ? SDL_WaitEventTimeout(
                         &event, static_cast<int>(std::min<std::uint32_t>(*timeout_ms, INT32_MAX)))
                   : SDL_WaitEvent(&event);
    // Only one event is taken here, and others stay queued for pump. The wake event itself matches
    // no case in translate and is dropped after ending the wait.
    if (got != 0) {
        translate(event);
    }
    return true;
}

void SdlEventPump::wake() {
    SDL_Event event{};
    event.type = m_wake_event;
    SDL_PushEvent(&event);
}

void SdlEventPump::translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Keys without a virtual key come back as 0 and post nothing.
        if (const std::uintptr_t key = virtual_key_from_sdl(event.key.keysym.sym); key != 0) {
            post_key(m_window, key, event.type == SDL_KEYDOWN, event.key.repeat != 0);
        }
        break;
    case SDL_TEXTINPUT:
        post_text(m_window, platform::utf8_to_utf16(event.text.text));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        translate_mouse_button(event.button);
        break;
    case SDL_MOUSEMOTION:
        // Touch screens know no hovering: the pointer moves only while it is down.
        if (m_mouse_down && event.motion.which != SDL_TOUCH_MOUSEID) {
            post_pointer_at_window(platform::WM_MOUSEMOVE, event.motion.x, event.motion.y);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        translate_finger(event.tfinger);
        break;
    case SDL_WINDOWEVENT:
        translate_window_event(event.window);
        break;
    case SDL_QUIT:
        platform::post_message(m_window, platform::WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void SdlEventPump::translate_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        platform::post_message(m_window, platform::WM_ACTIVATE, wa_active, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        platform::post_message(m_window, platform::WM_ACTIVATE, wa_inactive, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The last frame is still in the texture, so it can be shown again without the program
        // drawing it.
        m_exposed();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        platform::post_message(m_window, platform::WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void SdlEventPump::translate_mouse_button(const SDL_MouseButtonEvent& event) {
    // Touches come as finger events; SDL's mouse copies of them are left out.
    if (event.button != SDL_BUTTON_LEFT || event.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    // Remembered because translate lets mouse motion through only between the press and the
    // release.
    m_mouse_down = event.type == SDL_MOUSEBUTTONDOWN;
    post_pointer_at_window(m_mouse_down ? platform::WM_LBUTTONDOWN : platform::WM_LBUTTONUP,
                           event.x, event.y);
}

void SdlEventPump::translate_finger(const SDL_TouchFingerEvent& event) {
    // The first finger down takes the pointer and acts as the left button; further fingers are
    // ignored until it is lifted.
    if (event.type == SDL_FINGERDOWN && !m_finger) {
        m_finger = event.fingerId;
        post_finger(platform::WM_LBUTTONDOWN, event);
        return;
    }
    // An empty m_finger equals no id, so this also drops moves and lifts while no finger is being
    // followed.
    if (m_finger != event.fingerId) {
        return;
    }
    const bool up = event.type == SDL_FINGERUP;
    post_finger(up ? platform::WM_LBUTTONUP : platform::WM_MOUSEMOVE, event);
    if (up) {
        // Frees the pointer for the next finger that goes down; fingers already resting on the
        // screen do not take it over.
        m_finger.reset();
    }
}

Point SdlEventPump::window_size() const {
    Point size;
    SDL_GetWindowSize(m_native, &size.x, &size.y);
    return size;
}

void SdlEventPump::post_pointer_at_window(std::uint32_t message, int x, int y) const {
    const Point window = window_size();
    // A window without area has no frame to map the position into.
    if (window.x < 1 || window.y < 1) {
        return;
    }
    const Point screen = window_to_screen({x, y}, {m_screen_width, m_screen_height}, window);
    post_pointer(m_window, message, screen.x, screen.y);
}

// A finger's position is a fraction of the window's size.
void SdlEventPump::post_finger(std::uint32_t message, const SDL_TouchFingerEvent& event) const {
    const Point window = window_size();
    // In a window 800 wide a fraction of 0.5 gives 400. A fraction of 1.0 gives 800, one past the
    // last position, which the mapping clamps to the screen's edge.
    post_pointer_at_window(message, static_cast<int>(event.x * window.x),
                           static_cast<int>(event.y * window.y));
}

} // namespace pelicardia
