#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelicardia {

class Log;

// The program's own key numbers; skin files name keys with the same names.
enum class KeyCode : std::uint8_t {
    None = 0,
    Shift = 1,
    Ctrl = 2,
    Alt = 3,
    Left = 4,
    Right = 5,
    Up = 6,
    Down = 7,
    Esc = 8,
    Enter = 9,
    Space = 10,
    Backspace = 11,
    Del = 12,
    Insert = 13,
    Home = 14,
    End = 15,
    PageDown = 16,
    PageUp = 17,
    Tab = 18,
    ContextMenu = 19,
    A = 20,
    B = 21,
    C = 22,
    D = 23,
    E = 24,
    F = 25,
    G = 26,
    H = 27,
    I = 28,
    J = 29,
    K = 30,
    L = 31,
    M = 32,
    N = 33,
    O = 34,
    P = 35,
    Q = 36,
    R = 37,
    S = 38,
    T = 39,
    U = 40,
    V = 41,
    W = 42,
    X = 43,
    Y = 44,
    Z = 45,
    Digit0 = 46,
    Digit1 = 47,
    Digit2 = 48,
    Digit3 = 49,
    Digit4 = 50,
    Digit5 = 51,
    Digit6 = 52,
    Digit7 = 53,
    Digit8 = 54,
    Digit9 = 55,
    Star = 56,
    Pound = 57,
    CallMake = 58,
    CallEnd = 59,
    Slide = 60,
    SoftLeft = 61,
    SoftRight = 62,
    VolumeUp = 63,
    VolumeDown = 64,
};

// The key's name ("None", "A", "0", "SOFT_LEFT", ...); empty for a code without one.
std::string_view key_code_name(KeyCode code);

// The key with exactly that name (case-sensitive).
std::optional<KeyCode> key_code_from_name(std::string_view name);

// The key a virtual-key code of a key message stands for; None for every key without one.
KeyCode key_code_from_virtual_key(std::uintptr_t virtual_key);

// The modifier keys held down, as the main window's key messages left them.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};
Modifiers held_modifiers();
// The window layer notes every key message here, and releases all modifiers when the window
// loses the focus, since their key-up messages then go elsewhere.
void note_key(KeyCode key, bool down);
void release_modifiers();

// Writes the key's name.
Log& operator<<(Log& log, KeyCode code);

} // namespace pelicardia
