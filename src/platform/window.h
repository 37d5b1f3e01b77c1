#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pelicardia::platform {

struct WindowClass {
    std::u16string name;
    WindowProc procedure = nullptr;
};

// False when a class of that name is already registered.
bool register_class(const WindowClass& window_class);
bool unregister_class(const std::u16string& name);

// Sends WM_CREATE to the new window's procedure before returning; 0 when the class is unknown.
WindowHandle create_window(const std::u16string& class_name, const std::u16string& title,
                           std::uint32_t style, int x, int y, int width, int height,
                           WindowHandle parent = 0);
// Sends WM_DESTROY, then removes the window with its timers and queued messages.
bool destroy_window(WindowHandle window);
bool is_window(WindowHandle window);       // a live window of this process
bool is_local_window(WindowHandle window); // owned by this process (alive or not)
int window_process_id(WindowHandle window);

// On the main thread: calls the procedure at once. From another thread: through the main
// thread's queue. To another process's window: only WM_COPYDATA travels, over the instance
// channel.
std::intptr_t send_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                           std::intptr_t lparam);

WindowProc window_procedure(WindowHandle window);
// Returns the procedure that was replaced, nullptr for an unknown window.
WindowProc set_window_procedure(WindowHandle window, WindowProc procedure);
std::intptr_t call_window_procedure(WindowProc procedure, WindowHandle window,
                                    std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam);
// WM_CLOSE destroys the window; everything else returns 0.
std::intptr_t default_window_procedure(WindowHandle window, std::uint32_t message,
                                       std::uintptr_t wparam, std::intptr_t lparam);

std::u16string window_class_name(WindowHandle window);
std::u16string window_text(WindowHandle window);
WindowHandle window_parent(WindowHandle window);
bool is_window_enabled(WindowHandle window);
bool enable_window(WindowHandle window, bool enabled); // returns whether it was disabled before
bool is_window_visible(WindowHandle window);
bool show_window(WindowHandle window, int command); // returns whether it was visible before
bool set_foreground_window(WindowHandle window);
WindowHandle foreground_window();

// What a display adapter does with a window on the real screen.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void show(int command) = 0;
    virtual void raise() = 0;
};
void attach_native_window(WindowHandle window, NativeWindow* native);

struct WindowInfo {
    WindowHandle handle = 0;
    WindowHandle parent = 0;
    std::u16string class_name;
    std::u16string title;
};
// This process's windows in creation order; safe from any thread.
std::vector<WindowInfo> local_windows();

// Forgets every window and class without sending anything (between tests).
void reset_windows();

// Implemented by the instance channel: the same calls for a window of another running copy.
std::intptr_t send_message_to_other_process(WindowHandle window, std::uint32_t message,
                                            std::uintptr_t wparam, std::intptr_t lparam);
bool set_foreground_in_other_process(WindowHandle window);

} // namespace pelicardia::platform
