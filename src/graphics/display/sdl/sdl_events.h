#pragma once

#include "graphics/geometry.h"
#include "platform/message_queue.h"
#include "platform/types.h"

#include <SDL_events.h>
#include <SDL_video.h>

#include <functional>
#include <optional>

namespace pelicardia {

// Turns SDL's events into the messages the main window's procedure expects: keys, text,
// pointer (mouse and touch alike, in screen pixels), focus and close.
class SdlEventPump final : public platform::InputPump {
public:
    // exposed is called when the window must show its last frame again.
    SdlEventPump(platform::WindowHandle window, SDL_Window* native, int screen_width,
                 int screen_height, std::function<void()> exposed);

    void pump() override;
    // In SDL's own wait on the window system, which wake ends with an event of the pump's own.
    bool wait(std::optional<std::uint32_t> timeout_ms) override;
    void wake() override;

private:
    void translate(const SDL_Event& event);
    void translate_window_event(const SDL_WindowEvent& event);
    void translate_mouse_button(const SDL_MouseButtonEvent& event);
    void translate_finger(const SDL_TouchFingerEvent& event);
    Point window_size() const;
    // A window position to a screen pixel of the frame as it is fitted into the window.
    void post_pointer_at_window(std::uint32_t message, int x, int y) const;
    void post_finger(std::uint32_t message, const SDL_TouchFingerEvent& event) const;

    platform::WindowHandle m_window;
    SDL_Window* m_native;
    int m_screen_width;
    int m_screen_height;
    std::function<void()> m_exposed;
    std::uint32_t m_wake_event;
    bool m_mouse_down = false;
    // The pointer follows one finger at a time.
    std::optional<SDL_FingerID> m_finger;
};

} // namespace pelicardia
