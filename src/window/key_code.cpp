/*
 * Translates between the program's key codes, their names and virtual-key codes, and keeps the
 * state of the modifier keys. Names and special keys are looked up in two constant tables by
 * linear search, while letters and digits are computed from their position in the enumeration. The
 * modifier state is one variable, changed by note_key and release_modifiers and read by
 * held_modifiers.
 */
#include "window/key_code.h"

#include "runtime/log.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pelicardia {

namespace {

struct KeyName {
    KeyCode code;
    std::string_view name;
};

// The cast is not checked, so callers have to stay within the enumerators.
constexpr KeyCode key(int code) {
    return static_cast<KeyCode>(code);
}

// One row for each enumerator, in an order that the searches do not depend on. A new key needs a
// row here and a larger count. A count above the number of rows would fill up with code 0 and an
// empty name, and the empty name would then be found as a key.
constexpr std::array<KeyName, 65> key_names = {{
    {KeyCode::None, "None"},
    {KeyCode::Shift, "Shift"},
    {KeyCode::Ctrl, "Ctrl"},
    {KeyCode::Alt, "Alt"},
    {KeyCode::Left, "Left"},
    {KeyCode::Right, "Right"},
    {KeyCode::Up, "Up"},
    {KeyCode::Down, "Down"},
    {KeyCode::Esc, "Esc"},
    {KeyCode::Enter, "Enter"},
    {KeyCode::Space, "Space"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Del, "Del"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::ContextMenu, "ContextMenu"},
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::Digit0, "0"},
    {KeyCode::Digit1, "1"},
    {KeyCode::Digit2, "2"},
    {KeyCode::Digit3, "3"},
    {KeyCode::Digit4, "4"},
    {KeyCode::Digit5, "5"},
    {KeyCode::Digit6, "6"},
    {KeyCode::Digit7, "7"},
    {KeyCode::Digit8, "8"},
    {KeyCode::Digit9, "9"},
    {KeyCode::Star, "*"},
    {KeyCode::Pound, "#"},
    {KeyCode::CallMake, "CALL_MAKE"},
    {KeyCode::CallEnd, "CALL_END"},
    {KeyCode::Slide, "SLIDE"},
    {KeyCode::SoftLeft, "SOFT_LEFT"},
    {KeyCode::SoftRight, "SOFT_RIGHT"},
    {KeyCode::VolumeUp, "VOLUME_UP"},
    {KeyCode::VolumeDown, "VOLUME_DOWN"},
}};

// The keys of the device's keypad and keyboard that the program knows; letters and digits
// follow as ranges.
constexpr std::array<std::pair<std::uintptr_t, KeyCode>, 27> virtual_keys = {{
    {8, KeyCode::Backspace},    {9, KeyCode::Tab},        {13, KeyCode::Enter},
    {16, KeyCode::Shift},       {17, KeyCode::Ctrl},      {18, KeyCode::Alt},
    {27, KeyCode::Esc},         {32, KeyCode::Space},     {33, KeyCode::PageUp},
    {34, KeyCode::PageDown},    {35, KeyCode::End},       {36, KeyCode::Home},
    {37, KeyCode::Left},        {38, KeyCode::Up},        {39, KeyCode::Right},
    {40, KeyCode::Down},        {45, KeyCode::Insert},    {46, KeyCode::Del},
    {93, KeyCode::ContextMenu}, {112, KeyCode::SoftLeft}, {113, KeyCode::SoftRight},
    {114, KeyCode::CallMake},   {115, KeyCode::CallEnd},  {117, KeyCode::VolumeUp},
    {118, KeyCode::VolumeDown}, {119, KeyCode::Star},     {120, KeyCode::Pound},
}};

Modifiers held; // main thread only

} // namespace

std::string_view key_code_name(KeyCode code) {
    const auto found = std::find_if(key_names.begin(), key_names.end(),
                                    [code](const KeyName& entry) { return entry.code == code; });
    // Empty also for a number cast to KeyCode that has no row.
    return found != key_names.end() ? found->name : std::string_view();
}

// "None" is a name like the others and gives KeyCode::None, so a caller has to tell that result
// from nullopt, which means an unknown name.
std::optional<KeyCode> key_code_from_name(std::string_view name) {
    const auto found = std::find_if(key_names.begin(), key_names.end(),
                                    [name](const KeyName& entry) { return entry.name == name; });
    if (found == key_names.end()) {
        return std::nullopt;
    }
    return found->code;
}

KeyCode key_code_from_virtual_key(std::uintptr_t virtual_key) {
    // The ranges rely on the digits and letters being consecutive in KeyCode as well: '5' is 5
    // places after '0' and gives 46 + 5 = 51, Digit5; 'C' gives 20 + 2 = 22.
    if (virtual_key >= '0' && virtual_key <= '9') {
        return key(static_cast<int>(KeyCode::Digit0) + static_cast<int>(virtual_key - '0'));
    }
    // Virtual-key codes are not characters: letters have only their capital codes, and 112, the
    // character 'p', is the key SoftLeft.
    if (virtual_key >= 'A' && virtual_key <= 'Z') {
        return key(static_cast<int>(KeyCode::A) + static_cast<int>(virtual_key - 'A'));
    }
    const auto found =
        std::find_if(virtual_keys.begin(), virtual_keys.end(),
                     [virtual_key](const auto& entry) { return entry.first == virtual_key; });
    // Slide is in neither the ranges nor the table, so no virtual key gives it although it has a
    // name.
    return found != virtual_keys.end() ? found->second : KeyCode::None;
}

// Returns a copy, which does not follow later key messages.
Modifiers held_modifiers() {
    return held;
}

// Sets the state rather than toggling it, so noting the same message twice changes nothing. Keys
// other than the three modifiers pass without effect.
void note_key(KeyCode key, bool down) {
    switch (key) {
    case KeyCode::Shift:
        held.shift = down;
        break;
    case KeyCode::Ctrl:
        held.ctrl = down;
        break;
    case KeyCode::Alt:
        held.alt = down;
        break;
    default:
        break;
    }
}

void release_modifiers() {
    held = {};
}

Log& operator<<(Log& log, KeyCode code) {
    return log << key_code_name(code);
}

} // namespace pelicardia
