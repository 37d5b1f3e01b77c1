#include "controls/edit_field.h"

#include "controls/form_stack.h"
#include "graphics/fill.h"
#include "platform/clipboard.h"
#include "skin/container.h"

#include <optional>
#include <string>

namespace pelicardia {
namespace {

constexpr double hold_seconds = 0.3;
constexpr std::int32_t backdrop_z_order = -1000;
constexpr Color black{0, 0, 0, 255};

// Typed or pasted text as one line: breaks and tabs become spaces, other control characters
// (the keys' own characters) go.
std::u16string single_line(std::u16string_view text) {
    std::u16string line;
    for (const char16_t unit : text) {
        if (unit == u'\n' || unit == u'\t') {
            line += u' ';
        } else if (unit >= u' ' && unit != 0x7F) {
            line += unit;
        }
    }
    return line;
}

Point centre_of(const Control& control) {
    return control.position() + Point{control.size().x / 2, control.size().y / 2};
}

} // namespace

EditField::EditField(Container& owner, std::u16string name, SkinMode mode)
    : Button(owner, std::move(name), mode),
      m_keyboard(std::make_unique<KeyboardForm>(owner.skin(), *this, form_stack().screen_size())),
      m_backdrop(*m_keyboard), m_text_button(*m_keyboard),
      m_cancel_button(*m_keyboard, u"btnCancel", SkinMode::Form),
      m_free_space(*m_keyboard, u"frmFreeSpace", SkinMode::Form),
      m_lang_button(*m_keyboard, u"btnLang", SkinMode::Form),
      m_space_button(*m_keyboard, u"btnSpace", SkinMode::Form),
      m_symbols_lock_button(*m_keyboard, u"btn123Long", SkinMode::Form),
      m_ok_button(*m_keyboard, u"btnOk", SkinMode::Form),
      m_preview(*m_keyboard, u"btnDemo", SkinMode::Form),
      m_symbols_button(*m_keyboard, u"btn123", SkinMode::Form), m_hold_timer(*this) {
    m_symbols_lock_button.set_visible(false);
    m_preview.set_visible(false);
    m_free_space.set_visible(false);
    m_preview.set_enabled(false);
    place_backdrop();
    layout_keys();
}

EditField::~EditField() {
    // The stack must not keep a form that goes away with this field.
    if (FormStack* stack = installed_form_stack()) {
        stack->remove_form(*m_keyboard);
    }
}

void EditField::on_control_click(Control& sender, const ClickEvent& event) {
    if (&sender == &m_cancel_button) {
        return close(false);
    }
    if (&sender == &m_ok_button) {
        return close(true);
    }
    if (&sender == &m_lang_button) {
        m_layout = (m_layout + 1) % keyboard_layout_count;
        return relabel();
    }
    if (&sender == &m_space_button) {
        return m_text_button.insert(u" ");
    }
    if (&sender == &m_symbols_lock_button) {
        m_symbols_lock_button.set_visible(false);
        m_symbols_button.set_checked(false);
        m_symbols_button.set_visible(true);
        return relabel();
    }
    const std::optional<std::int32_t> key = m_keyboard->key_index(sender);
    if (key == backspace_key) {
        return m_text_button.erase_before();
    }
    if (key) {
        m_text_button.insert(std::u16string(1, key_char(*key)));
        // A one-shot symbol returns to letters; locked symbols stay.
        m_symbols_button.set_checked(false);
        return relabel();
    }
    Button::on_control_click(sender, event);
}

void EditField::on_control_state_changed(Control& sender) {
    if (&sender == &m_symbols_button) {
        if (!m_symbols_button.is_pressed()) {
            m_hold_timer.cancel();
        } else if (!m_hold_timer.is_running()) {
            m_hold_timer.start(hold_seconds);
        }
    } else if (const std::optional<std::int32_t> key = m_keyboard->key_index(sender);
               key && *key < character_key_count) {
        const KeyButton& pressed_key = m_keyboard->key(*key);
        if (pressed_key.is_pressed()) {
            show_preview(pressed_key, *key);
        } else {
            m_preview.set_visible(false);
        }
    }
    relabel();
}

void EditField::reload_skin() {
    Button::reload_skin();
    layout_keys();
}

void EditField::click(const ClickEvent& /*event*/) {
    open_keyboard();
}

void EditField::open_keyboard() {
    m_symbols_lock_button.set_visible(false);
    m_symbols_button.set_checked(false);
    m_symbols_button.set_visible(true);
    m_text_button.set_text(text());
    m_text_button.set_zoom_point(centre_of(*this));
    m_text_button.set_visible(true);
    FormStack& stack = form_stack();
    if (Container* top = stack.top_form()) {
        RenderSurface& picture = m_backdrop.picture();
        const Point size = stack.screen_size();
        picture.recreate(size);
        fill_rect(picture, {0, 0}, size, black);
        top->paint(picture, {0, 0});
        shade_rect(picture, {0, 0}, size, black, 1);
    }
    stack.push_form(*m_keyboard);
    for (std::int32_t i = 0; i < character_key_count; ++i) {
        KeyButton& key = m_keyboard->key(i);
        key.set_zoom_point(centre_of(key));
        key.set_visible(true);
    }
}

void EditField::on_timer(Timer& /*timer*/) {
    m_symbols_button.set_visible(false);
    m_symbols_lock_button.set_visible(true);
    relabel();
}

bool EditField::type_text(std::u16string_view text) {
    const std::u16string line = single_line(text);
    if (line.empty()) {
        return false;
    }
    m_text_button.insert(line);
    return true;
}

bool EditField::type_key(KeyCode key) {
    switch (key) {
    case KeyCode::Enter:
        close(true);
        return true;
    case KeyCode::Esc:
        close(false);
        return true;
    case KeyCode::Backspace:
        m_text_button.erase_before();
        return true;
    case KeyCode::Del:
        m_text_button.erase_after();
        return true;
    case KeyCode::V:
        if (held_modifiers().ctrl) {
            m_text_button.insert(single_line(platform::clipboard().text()));
            return true;
        }
        return false;
    default:
        return m_text_button.move_cursor(key);
    }
}

void EditField::layout_keys() {
    const Point key_skin_size = m_keyboard->key(0).get_point(u"Size", {});
    const KeyGrid grid = key_grid(m_free_space.position(), m_free_space.size(), key_skin_size.x);
    m_scale = grid.scale;
    for (std::int32_t i = 0; i < key_count; ++i) {
        const KeyPlace place = key_place(grid, i);
        KeyButton& key = m_keyboard->key(i);
        key.set_z_order(place.z_order);
        key.set_placement(place.position, place.size);
    }
    const Point preview_size = m_preview.get_point(u"Size", {});
    m_preview.set_placement(m_preview.get_point(u"Position", {}),
                            {m_scale * preview_size.x, m_scale * preview_size.y});
    m_keyboard->key(backspace_key).set_text(u"<-");
    // The skin reload puts the backdrop back at the kind's own place.
    place_backdrop();
    relabel();
}

bool EditField::symbols_mode() const {
    return m_symbols_lock_button.visible_flag() || m_symbols_button.is_checked();
}

char16_t EditField::key_char(std::int32_t key) const {
    return pelicardia::key_char(keyboard_layout(m_layout), key, symbols_mode(), m_swipe.shift,
                                m_swipe.accent);
}

void EditField::relabel() {
    const KeyboardLayout& layout = keyboard_layout(m_layout);
    const std::u16string_view set = symbols_mode() ? layout.symbols : layout.letters;
    for (std::int32_t i = 0; i < character_key_count; ++i) {
        m_keyboard->key(i).set_text(std::u16string(1, set[static_cast<std::size_t>(i)]));
    }
    m_lang_button.set_text(std::u16string(layout.code));
}

void EditField::place_backdrop() {
    m_backdrop.set_placement({0, 0}, form_stack().screen_size());
    m_backdrop.set_z_order(backdrop_z_order);
}

void EditField::show_preview(const KeyButton& key, std::int32_t index) {
    const Point size = m_preview.size();
    m_preview.set_placement({key.position().x + key.size().x / 2 - size.x / 2,
                             key.position().y + key.size().y / 2 - size.y},
                            size);
    m_preview.set_text(std::u16string(1, key_char(index)));
    m_preview.set_visible(true);
}

void EditField::close(bool accepted) {
    form_stack().remove_form(*m_keyboard);
    m_backdrop.picture().recreate({0, 0});
    if (accepted) {
        set_text(m_text_button.text());
        on_edit_accepted(*this);
    }
}

} // namespace pelicardia
