/*
 * Lets the user edit a field's text on an on-screen keyboard form that the field owns and pushes
 * onto the form stack. The edited text lives in m_text_button while the keyboard is open; close()
 * copies it into the field only when it is accepted. Clicks, presses, timers and hardware keys all
 * end up changing that text, the Shift state or the symbols mode. After such a change relabel()
 * must run, since the key labels are derived from these states. A typing listener, if set, also
 * hears of each text change and gets the opening text back on cancel.
 */
#include "controls/edit_field.h"

#include "controls/form_stack.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "skin/container.h"
#include "skin/skin.h"

#include <algorithm>
#include <optional>
#include <string>

namespace pelicardia {
namespace {

// How long the symbols button must stay pressed before the symbols lock takes its place.
constexpr double hold_seconds = 0.3;
// How long a character key must stay pressed before its variants show without a swipe.
constexpr double long_press_seconds = 0.5;
// A second tap on Shift this soon locks it.
constexpr std::uint32_t double_tap_milliseconds = 300;
constexpr std::u16string_view shift_text = u"\u21E7";
constexpr std::u16string_view shift_locked_text = u"\u21EA";
constexpr std::int32_t backdrop_z_order = -1000;

// Typed or pasted text as one line: breaks and tabs become spaces, other control characters
// (the keys' own characters) go.
std::u16string single_line(std::u16string_view text) {
    // For example, "a", tab, "b", carriage return, line feed becomes "a b ": the carriage return
    // is dropped, the other two breaks become spaces. Input made only of dropped characters gives
    // an empty line.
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

// The key controls take *m_keyboard in their initializers, so m_keyboard must be declared before
// them: members are initialized in declaration order, not in the order of this list.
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
      m_symbols_button(*m_keyboard, u"btn123", SkinMode::Form),
      m_shift_button(*m_keyboard, u"btnShift", SkinMode::Form),
      m_variants(*m_keyboard, u"btnVariants", SkinMode::Form), m_hold_timer(*this),
      m_long_press_timer(*this) {
    m_symbols_lock_button.set_visible(false);
    m_preview.set_visible(false);
    m_variants.set_visible(false);
    m_variants.set_enabled(false);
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
    if (&sender == &m_shift_button) {
        return tap_shift();
    }
    if (&sender == &m_space_button) {
        m_text_button.insert(u" ");
        return text_changed();
    }
    if (&sender == &m_symbols_lock_button) {
        m_symbols_lock_button.set_visible(false);
        m_symbols_button.set_checked(false);
        m_symbols_button.set_visible(true);
        return relabel();
    }
    // The sender is matched against the character grid only after the special buttons. Backspace
    // has a key index too, so it must be caught before type_key_character(), which would insert a
    // character for it. Senders without an index go on to Button.
    const std::optional<std::int32_t> key = m_keyboard->key_index(sender);
    if (key == backspace_key) {
        m_text_button.erase_before();
        return text_changed();
    }
    if (key) {
        return type_key_character(*key);
    }
    Button::on_control_click(sender, event);
}

void EditField::on_control_state_changed(Control& sender) {
    if (&sender == &m_symbols_button) {
        if (!m_symbols_button.is_pressed()) {
            // A release before the time is up stops the switch to the lock, leaving an ordinary
            // short press.
            m_hold_timer.cancel();
        } else if (!m_hold_timer.is_running()) {
            m_hold_timer.start(hold_seconds);
        }
    } else if (const std::optional<std::int32_t> key = m_keyboard->key_index(sender);
               key && *key < character_key_count) {
        const KeyButton& pressed_key = m_keyboard->key(*key);
        if (pressed_key.is_pressed()) {
            // m_long_pressed stays set until the release, so further state changes of a key still
            // held do not start the timer again.
            if (!m_long_press_timer.is_running() && !m_long_pressed) {
                m_long_press_timer.start(long_press_seconds);
            }
            // The preview goes first because show_variants() places its row relative to the
            // preview's position.
            show_preview(pressed_key, *key);
            show_variants(pressed_key, *key);
        } else {
            m_long_press_timer.cancel();
            m_long_pressed = false;
            m_preview.set_visible(false);
            m_variants.set_visible(false);
        }
    }
    relabel();
}

void EditField::reload_skin() {
    Button::reload_skin();
    layout_keys();
}

// Button::click() is not called; opening the keyboard replaces what it would do.
void EditField::click(const ClickEvent& /*event*/) {
    open_keyboard();
}

void EditField::open_keyboard() {
    // The program's language chooses the layout, until the language key picks another.
    const std::u16string language_layout = container().skin().translate(u"KeyboardLayout");
    // Comparing with the last language layout, not with m_layout, keeps a choice made with the
    // language key across openings until the translation changes.
    if (language_layout != m_language_layout) {
        m_language_layout = language_layout;
        m_layout = keyboard_layout_of(language_layout);
    }
    const bool letters = m_kind != InputKind::number;
    m_symbols_lock_button.set_visible(false);
    m_symbols_button.set_checked(false);
    m_symbols_button.set_visible(letters);
    m_shift_button.set_visible(letters);
    // The number and email kinds have a fixed layout in current_layout(), so switching m_layout
    // would not affect them.
    m_lang_button.set_visible(m_kind == InputKind::text || m_kind == InputKind::name);
    m_shift = ShiftState::off;
    m_text_button.set_text(text());
    // Must follow both the Shift reset and set_text(), since it reads the new text and cursor and
    // may turn Shift on again.
    capitalize_word_start();
    m_text_button.set_zoom_point(centre_of(*this));
    m_text_button.set_visible(true);
    FormStack& stack = form_stack();
    // Read before push_form(), after which the keyboard itself would be the top form.
    Container* below = stack.top_form();
    if (below && m_typing_listener) {
        m_backdrop.show_live(below);
        m_text_at_open = text();
    } else if (below) {
        // Without a listener a still picture is used; it has to be taken before the push, which
        // hides the form.
        m_backdrop.take_picture(*below);
    }
    stack.push_form(*m_keyboard);
    if (below && m_typing_listener) {
        // The stack hides the form below; it stays shown here to be drawn live.
        below->set_visible(true);
    }
    for (std::int32_t i = 0; i < character_key_count; ++i) {
        KeyButton& key = m_keyboard->key(i);
        key.set_zoom_point(centre_of(key));
    }
    relabel();
}

void EditField::on_timer(Timer& timer) {
    if (&timer == &m_long_press_timer) {
        // Set before the loop, because show_variants() hides the row unless this flag or an accent
        // swipe is present.
        m_long_pressed = true;
        for (std::int32_t i = 0; i < character_key_count; ++i) {
            if (m_keyboard->key(i).is_pressed()) {
                show_variants(m_keyboard->key(i), i);
            }
        }
        return;
    }
    // The other timer is the hold on the symbols button. Making the lock button visible is what
    // locks the mode: symbols_mode() reads that visibility, and there is no separate flag.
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
    text_changed();
    return true;
}

// Returns whether the key was used. Edits leave the switch by break and reach text_changed(); a
// cursor move returns early, because the listener need not hear of an unchanged text, but Shift
// and the labels still follow the new cursor position.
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
        break;
    case KeyCode::Del:
        m_text_button.erase_after();
        break;
    case KeyCode::V:
        if (!held_modifiers().ctrl) {
            return false;
        }
        m_text_button.insert(single_line(platform::clipboard().text()));
        break;
    default:
        if (!m_text_button.move_cursor(key)) {
            return false;
        }
        capitalize_word_start();
        relabel();
        return true;
    }
    text_changed();
    return true;
}

void EditField::layout_keys() {
    const Point key_skin_size = m_keyboard->key(0).get_point(u"Size", {});
    // m_free_space is a hidden control whose skin placement marks out the area that the key grid
    // fills.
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
    // Set here because relabel() covers only the character keys.
    m_keyboard->key(backspace_key).set_text(u"<-");
    // The skin reload puts the backdrop back at the kind's own place.
    place_backdrop();
    relabel();
}

// Locked symbols show as a visible lock button, one-shot symbols as a checked symbols button;
// either one is enough.
bool EditField::symbols_mode() const {
    return m_symbols_lock_button.visible_flag() || m_symbols_button.is_checked();
}

const KeyboardLayout& EditField::current_layout() const {
    switch (m_kind) {
    case InputKind::number:
        return number_layout();
    case InputKind::email:
        return email_layout();
    default:
        return keyboard_layout(m_layout);
    }
}

char16_t EditField::key_char(std::int32_t key) const {
    // A swipe's shift counts for this one character without touching m_shift, so the labels drawn
    // by relabel() do not change with it.
    const bool shifted = m_swipe.shift != 0 || m_shift != ShiftState::off;
    // The qualification is needed: inside the class the plain name finds this member function
    // instead of the free one.
    return pelicardia::key_char(current_layout(), key, symbols_mode(), shifted ? 1 : 0,
                                m_swipe.accent);
}

void EditField::type_key_character(std::int32_t key) {
    // The character must be looked up before the resets below, as key_char() depends on both the
    // symbols mode and Shift.
    m_text_button.insert(std::u16string(1, key_char(key)));
    // A one-shot symbol returns to letters, a one-shot Shift to small letters; locked ones stay.
    m_symbols_button.set_checked(false);
    if (m_shift == ShiftState::once) {
        m_shift = ShiftState::off;
    }
    text_changed();
}

void EditField::tap_shift() {
    const std::uint32_t now = platform::tick_count();
    // With taps at 1000, 1200 and 1400 from off, Shift becomes once, then locked (200 is under
    // 300), then off. A second tap at 1400 instead of 1200 turns it off. The unsigned difference
    // stays right when the tick count wraps around.
    if (m_shift == ShiftState::once && now - m_last_shift_tap < double_tap_milliseconds) {
        m_shift = ShiftState::locked;
    } else {
        m_shift = m_shift == ShiftState::off ? ShiftState::once : ShiftState::off;
    }
    m_last_shift_tap = now;
    relabel();
}

void EditField::capitalize_word_start() {
    if (m_kind != InputKind::name || m_shift == ShiftState::locked) {
        return;
    }
    const std::u16string_view line = m_text_button.text();
    const std::size_t cursor = m_text_button.cursor();
    // With "Anna-" and the cursor at 5, the unit before it is a hyphen and Shift goes on; after
    // "Anna" it goes off, even if the user had tapped it once. Testing for cursor 0 first keeps
    // the index from running below the start.
    const bool word_start = cursor == 0 || line[cursor - 1] == u' ' || line[cursor - 1] == u'-';
    m_shift = word_start ? ShiftState::once : ShiftState::off;
}

// Derives all labels from the kind, layout, Shift and symbols mode. Each character set must hold
// at least character_key_count units, as the index is not checked; a zero unit marks a key that is
// hidden in that set.
void EditField::relabel() {
    const KeyboardLayout& layout = current_layout();
    const bool shifted = m_shift != ShiftState::off;
    const std::u16string_view set = symbols_mode()
                                        ? (shifted ? layout.shifted_symbols : layout.symbols)
                                        : (shifted ? layout.shifted_letters : layout.letters);
    for (std::int32_t i = 0; i < character_key_count; ++i) {
        const char16_t ch = set[static_cast<std::size_t>(i)];
        KeyButton& key = m_keyboard->key(i);
        key.set_text(std::u16string(1, ch));
        key.set_visible(ch != 0);
    }
    m_lang_button.set_text(std::u16string(layout.code));
    m_shift_button.set_checked(shifted);
    m_shift_button.set_text(
        std::u16string(m_shift == ShiftState::locked ? shift_locked_text : shift_text));
}

void EditField::place_backdrop() {
    m_backdrop.set_placement({0, 0}, form_stack().screen_size());
    m_backdrop.set_z_order(backdrop_z_order);
}

void EditField::show_preview(const KeyButton& key, std::int32_t index) {
    const Point size = m_preview.size();
    // Never over the field the text goes into.
    const std::int32_t field_bottom = m_text_button.position().y + m_text_button.size().y;
    // A 50 by 80 preview for a 40 by 60 key at (100, 200) goes to x 95, centred on the key, and y
    // 150, its bottom at the key's middle. If the field ends at 160, y becomes 160.
    m_preview.set_placement({key.position().x + key.size().x / 2 - size.x / 2,
                             std::max(key.position().y + key.size().y / 2 - size.y, field_bottom)},
                            size);
    m_preview.set_text(std::u16string(1, key_char(index)));
    m_preview.set_visible(true);
}

void EditField::show_variants(const KeyButton& key, std::int32_t index) {
    // The accent is passed as 0, so the variants are those of the plain character even while the
    // preview shows an accented one.
    const std::u16string_view variants = key_variants(
        pelicardia::key_char(current_layout(), index, symbols_mode(),
                             m_swipe.shift != 0 || m_shift != ShiftState::off ? 1 : 0, 0));
    if (variants.empty() || (!m_long_pressed && m_swipe.accent == 0)) {
        m_variants.set_visible(false);
        return;
    }
    std::u16string row;
    for (const char16_t variant : variants) {
        row += row.empty() ? u"" : u" ";
        row += variant;
    }
    const Font& font = *m_variants.appearances()[0].font;
    const Point skin_size = m_variants.get_point(u"Size", {});
    // The skin's width serves as extra room around the measured text: a row 60 wide with a skin
    // width of 10 gives 70.
    const Point size{font.measure_text(row).x + skin_size.x, skin_size.y};
    const Point screen = form_stack().screen_size();
    // On a screen 240 wide, a row of 70 for a key centred at 230 would start at 195 and is moved
    // to 170. A row wider than the screen starts at 0; the inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    const std::int32_t x = std::clamp(key.position().x + key.size().x / 2 - size.x / 2, 0,
                                      std::max(screen.x - size.x, 0));
    // Above the bubble, or below the key where that would cover the field.
    std::int32_t y = m_preview.position().y - size.y;
    if (y < m_text_button.position().y + m_text_button.size().y) {
        y = key.position().y + key.size().y;
    }
    m_variants.set_placement({x, y}, size);
    m_variants.set_text(std::move(row));
    m_variants.set_visible(true);
}

// The keyboard leaves the stack before anyone is told, and the field has its new text before
// on_edit_accepted() runs. Cancelling needs no undo in the field, whose text was not touched
// during editing; only a listener, which followed the typing, is handed the earlier text.
void EditField::close(bool accepted) {
    form_stack().remove_form(*m_keyboard);
    m_backdrop.drop_picture();
    m_backdrop.show_live(nullptr);
    if (accepted) {
        set_text(m_text_button.text());
        on_edit_accepted(*this);
    } else if (m_typing_listener) {
        m_typing_listener(m_text_at_open);
    }
}

// The order matters: capitalize_word_start() may change Shift, which relabel() then puts on the
// keys. Call this after each edit of m_text_button.
void EditField::text_changed() {
    capitalize_word_start();
    relabel();
    if (m_typing_listener) {
        m_typing_listener(m_text_button.text());
    }
}

} // namespace pelicardia
