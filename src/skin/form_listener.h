#pragma once

#include "graphics/geometry.h"

#include <cstdint>
#include <string_view>

namespace pelicardia {

class Control;

// A button released by the pointer or by Enter.
struct ClickEvent {
    std::uint8_t source = 0; // the flag byte of the releasing pointer event; 0 for a key
    std::int32_t x = 0;      // the release point, or the control's centre for a key
    std::int32_t y = 0;
};

// An item of a list activated by a tap or by Enter on the keypad cursor.
struct ItemEvent {
    std::int32_t source = 0; // -1 pointer, 0 key
    std::int32_t index = 0;
    Point point; // the pointer's release point; (0, 0) for a key
};

// What a form passes on of its controls' events when it does not handle them itself: the
// application, an enclosing form or the template panel that embeds the form. Controls and
// containers have the same event slots, in the same order, so that an event travels from a
// control through its container to the container's listener unchanged.
class FormListener {
public:
    virtual void on_control_click(Control& sender, const ClickEvent& event) = 0;
    // The id of the menu item chosen.
    virtual void on_menu_command(std::u16string_view command) = 0;
    // Pressed, checked and progress changes, and the end of a show or hide animation.
    virtual void on_control_state_changed(Control& sender) = 0;
    virtual void on_edit_accepted(Control& sender) = 0;
    virtual void on_item_activated(Control& sender, const ItemEvent& event) = 0;
    virtual void on_selection_changed(Control& sender) = 0;
    // A control deep inside nested panels asks every enclosing panel to take the focus.
    virtual void on_focus_request() = 0;

protected:
    ~FormListener() = default;
};

} // namespace pelicardia
