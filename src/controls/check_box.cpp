/*
 * Adds a checked flag to a button by keeping a second set of looks and a second text and swapping
 * them when the flag changes. A click goes through set_checked(), which updates the flag, the text
 * and the rendering before it reports the change. appearances() hands out the set of looks that
 * matches the flag.
 */
#include "controls/check_box.h"

#include "controls/appearance.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace pelicardia {

namespace {

struct LookKey {
    std::u16string_view name;
    std::size_t fallback; // the look this one defaults to; its own index for the built-in defaults
};

// In ButtonState order.
constexpr std::array<LookKey, button_state_count> checked_look_keys = {{
    {u"CheckedNormal", 0},
    {u"CheckedNormalFocus", 0},
    {u"CheckedPressed", 0},
    {u"CheckedHighlighted", 0},
    {u"CheckedHighlightedFocus", 3},
    {u"CheckedDisabled", 0},
}};

// A fallback may point only at its own index or an earlier one, because the looks are filled in
// ascending order. CheckedHighlightedFocus (index 4) defaults to looks[3], which by then is read
// and itself defaulted to looks[0].
ButtonAppearances read_checked_looks(const Control& control) {
    ButtonAppearances looks;
    for (std::size_t index = 0; index < looks.size(); ++index) {
        const LookKey& key = checked_look_keys[index];
        looks[index] = read_appearance(control, key.name,
                                       key.fallback == index ? Appearance() : looks[key.fallback]);
    }
    return looks;
}

} // namespace

CheckBox::CheckBox(Container& owner, std::u16string name, SkinMode mode)
    : Button(owner, std::move(name), mode) {
    load_check_box_properties();
}

void CheckBox::reload_skin() {
    Button::reload_skin();
    load_check_box_properties();
}

void CheckBox::set_text(std::u16string text) {
    m_unchecked_text = text;
    m_checked_text = text;
    Button::set_text(std::move(text));
}

void CheckBox::click(const ClickEvent& event) {
    set_checked(!m_checked);
    Button::click(event);
}

const ButtonAppearances& CheckBox::appearances() const {
    return m_checked ? m_checked_appearances : Button::appearances();
}

void CheckBox::set_checked(bool checked) {
    if (checked == m_checked) {
        return;
    }
    m_checked = checked;
    if (m_checked_text != m_unchecked_text) {
        show_text_of_state();
    }
    // Needed even when both texts are equal: the looks still change, and Button::set_text() does
    // not render for an unchanged text.
    render();
    notify_checked_changed();
}

void CheckBox::set_text_for_state(std::u16string text, bool for_checked) {
    (for_checked ? m_checked_text : m_unchecked_text) = std::move(text);
    show_text_of_state();
}

void CheckBox::notify_checked_changed() {
    on_control_state_changed(*this);
}

void CheckBox::load_check_box_properties() {
    // The current state is passed as the default, so a reload does not uncheck the box just
    // because the skin names no state.
    m_checked = get_int(u"Checked", m_checked ? 1 : 0) != 0;
    m_checked_appearances = read_checked_looks(*this);
    m_unchecked_text = text();
    m_checked_text = get_string(u"CheckedText", m_unchecked_text);
    // The button rendered before the checked state and its looks were known.
    render();
}

void CheckBox::show_text_of_state() {
    Button::set_text(m_checked ? m_checked_text : m_unchecked_text);
}

} // namespace pelicardia
