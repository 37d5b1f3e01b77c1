/*
 * Moves the form's focus ring on Tab and passes Enter to the control under it. key_down notes the
 * control Enter went down on, and key_up releases that same one, even when the ring has moved in
 * between.
 */
#include "controls/focus_cycle.h"

#include "controls/list_control.h"
#include "skin/container.h"
#include "skin/control.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace pelicardia {

bool FocusCycle::key_down(KeyCode key, std::span<Control* const> targets) {
    Control* ring = m_form->focus_ring();
    if (key == KeyCode::Enter) {
        if (!ring || !ring->is_visible() || dynamic_cast<ListControl*>(ring)) {
            return false;
        }
        m_pressed = ring;
        return ring->on_key_down(KeyCode::Enter);
    }
    if (key != KeyCode::Tab) {
        return false;
    }
    std::vector<Control*> open;
    std::copy_if(
        targets.begin(), targets.end(), std::back_inserter(open),
        [](const Control* control) { return control->is_visible() && control->is_enabled(); });
    if (open.empty()) {
        return true;
    }
    const bool backwards = held_modifiers().shift;
    const auto at = std::find(open.begin(), open.end(), ring);
    std::ptrdiff_t index = 0;
    // No ring yet, or one on a hidden or disabled control: start at an end.
    if (at == open.end()) {
        index = backwards ? std::ssize(open) - 1 : 0;
    } else {
        const std::ptrdiff_t step = backwards ? -1 : 1;
        // Adding the size keeps the remainder from going negative: with 4 open, back from 0 is (0
        // - 1 + 4) % 4 = 3.
        index = (std::distance(open.begin(), at) + step + std::ssize(open)) % std::ssize(open);
    }
    m_form->set_focus_ring(open[static_cast<std::size_t>(index)]);
    return true;
}

bool FocusCycle::key_up(KeyCode key) {
    if (key != KeyCode::Enter || !m_pressed) {
        return false;
    }
    Control* pressed = m_pressed;
    m_pressed = nullptr;
    return pressed->on_key_up(KeyCode::Enter);
}

} // namespace pelicardia
