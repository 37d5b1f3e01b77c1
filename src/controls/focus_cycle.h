#pragma once

#include "window/key_code.h"

#include <span>

namespace pelicardia {

class Container;
class Control;

// Tab and Shift+Tab from a desktop's keyboard: the form's focus ring moves over the controls
// that take input, in the order the form gives, passing over hidden and disabled ones and
// wrapping around. Enter goes to the button or box under the ring; a list under the ring keeps
// the keys it already gets.
class FocusCycle {
public:
    explicit FocusCycle(Container& form) : m_form(&form) {}

    // True when the key was Tab, or Enter for the control under the ring.
    bool key_down(KeyCode key, std::span<Control* const> targets);
    bool key_up(KeyCode key);

private:
    Container* m_form;
    Control* m_pressed = nullptr; // where Enter went down
};

} // namespace pelicardia
