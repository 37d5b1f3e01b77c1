#pragma once

#include <cstdint>

namespace pelicardia::platform {

// A window of this process or of another running copy; 0 is no window. The handle carries the
// id of the owning process, so a handle from an enumeration can be used across processes.
using WindowHandle = std::intptr_t;

using WindowProc = std::intptr_t (*)(WindowHandle window, std::uint32_t message,
                                     std::uintptr_t wparam, std::intptr_t lparam);

struct Message {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    std::uint32_t time = 0; // tick count when the message was posted
};

// The message numbers of the device's window system; they keep their values.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_WININICHANGE = 0x001A;
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_USER = 0x0400;

// WM_COPYDATA carries a pointer to this in lparam; the receiver copies what it needs.
struct CopyData {
    std::uintptr_t data = 0;
    std::uint32_t size = 0; // bytes at bytes
    const void* bytes = nullptr;
};

// Window styles that the program uses.
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;

// create_window position and size that leave the choice to the window system.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// show_window commands that the program uses.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWNORMAL_RESTORE = 13;

} // namespace pelicardia::platform
