#pragma once

#include "platform/types.h"

#include <cstdint>

namespace pelicardia {

// Sees a window's messages before the window does. Hooks are attached without ownership; the
// last one attached is asked first.
class WindowHook {
public:
    // call_previous is true on entry; a hook that consumes the message sets it to false, and
    // then its result is the window's.
    virtual std::intptr_t on_message(std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t lparam, bool& call_previous);

    // Attaching a hook that is attached elsewhere moves it.
    void attach_hook(platform::WindowHandle window);
    void detach_hook();

protected:
    WindowHook() = default;
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;
    ~WindowHook(); // detaches

private:
    platform::WindowHandle m_window = 0;
};

} // namespace pelicardia
