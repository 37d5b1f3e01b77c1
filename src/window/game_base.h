#pragma once

#include "platform/types.h"
#include "window/key_code.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {

// Posted by the WM_COPYDATA handler; handles one forwarded command line.
inline constexpr std::uint32_t WM_MY_COPYDATA = platform::WM_USER + 34;

// The application window's operations, in slot order.
class GameEvents {
public:
    virtual ~GameEvents() = default;
    virtual void on_destroy() = 0;
    virtual bool frame_step() = 0; // false ends the loop
    virtual void on_deactivate() = 0;
    virtual void on_activate() = 0;
    virtual void on_key_down(KeyCode key) = 0;
    virtual void on_char(char16_t character) = 0;
    virtual void on_key_up(KeyCode key) = 0;
    virtual void on_pointer_down(int x, int y, std::uint32_t time) = 0;
    virtual void on_pointer_move(int x, int y, std::uint32_t time) = 0;
    virtual void on_pointer_up(int x, int y, std::uint32_t time) = 0;
    virtual void on_other_instance_started(const std::u16string& command_line) = 0;
    virtual bool bring_to_front() = 0;
};

// A pointer position on a screen of that size, turned by the orientation (quarter turns).
std::pair<int, int> turn_by_orientation(int orientation, int width, int height, int x, int y);

// The window layer: the one main window, its class and procedure, input turned into GameEvents
// calls, command lines forwarded by a second start, and the screen orientation.
class GameBase : public GameEvents {
public:
    GameBase(); // becomes the process's window object
    GameBase(const GameBase&) = delete;
    GameBase& operator=(const GameBase&) = delete;
    ~GameBase() override;

    void on_destroy() override {}
    bool frame_step() override { return true; }
    void on_deactivate() override {}
    void on_activate() override {}
    void on_other_instance_started(const std::u16string& command_line) override;
    bool bring_to_front() override;

    // Registers the window class named by AppInstance and creates the window, screen-sized.
    bool Initialize(const std::u16string& title);
    void detect_orientation();

    platform::WindowHandle window() const { return m_window; }
    // The message loop fills it; pointer events carry its time.
    platform::Message& current_message() { return m_message; }
    bool is_inactive() const { return m_inactive; }

private:
    static std::intptr_t window_procedure(platform::WindowHandle window, std::uint32_t message,
                                          std::uintptr_t wparam, std::intptr_t lparam);
    void handle_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
    void handle_key(const char16_t* label, std::uintptr_t wparam, std::intptr_t lparam, bool down);
    void handle_char(std::uintptr_t wparam, std::intptr_t lparam);
    void handle_pointer(std::uint32_t message, std::intptr_t lparam);
    void handle_copy_data(std::intptr_t lparam);
    void handle_pending_command_line();

    platform::Message m_message;
    platform::WindowHandle m_window = 0;
    bool m_inactive = false;
    int m_orientation = 0;
    int m_screen_width = 0;
    int m_screen_height = 0;
    std::vector<std::u16string> m_pending_command_lines;
};

} // namespace pelicardia
