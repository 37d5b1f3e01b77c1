/*
 * Feeds pointer and key input on the on-screen keyboard to the edit field, and paints the typed
 * line and the darkened backdrop. The form sends a press to the nearest visible control; a key
 * stores its swipe in the edit field before it passes a press on or gives notice of a move, so the
 * field has the new swipe when it is told. The typed line moves its cursor by whole characters,
 * and physical keys go to the edit field first unless a control is bound to them.
 */
#include "controls/keyboard.h"

#include "controls/edit_field.h"
#include "graphics/fill.h"
#include "graphics/row_ops.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pelicardia {

namespace {

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The boundary before the character that ends at cursor.
std::size_t previous_boundary(std::u16string_view text, std::size_t cursor) {
    if (cursor == 0) {
        return 0;
    }
    const std::size_t before = cursor - 1;
    // A surrogate pair is stepped over as one: with a letter and a pair, cursor 3 gives 1. A lone
    // surrogate counts as one unit.
    return before > 0 && is_low_surrogate(text[before]) && is_high_surrogate(text[before - 1])
               ? before - 1
               : before;
}

// The boundary after the character that starts at cursor.
std::size_t next_boundary(std::u16string_view text, std::size_t cursor) {
    if (cursor >= text.size()) {
        return text.size();
    }
    const std::size_t after = cursor + 1;
    return after < text.size() && is_high_surrogate(text[cursor]) && is_low_surrogate(text[after])
               ? after + 1
               : after;
}

constexpr Color black{0, 0, 0, 255};

// Over what is already in `into`, where the form draws nothing.
void draw_darkened(Container& form, RenderSurface& into, Point at, Point size) {
    form.paint(into, at);
    shade_rect(into, at, size, black, 1);
}

} // namespace

KeyButton::KeyButton(Container& keyboard, EditField& edit_field)
    : Button(keyboard, u"btnLetter", SkinMode::Kind), m_edit_field(&edit_field) {}

void KeyButton::on_pointer_move(const PointerEvent& event) {
    m_edit_field->set_swipe(swipe_of(m_down, {event.x, event.y}));
    notify_state_changed();
}

void KeyButton::on_pointer_down(const PointerEvent& event) {
    m_down = {event.x, event.y};
    // Clears the swipe the last key left behind, before the press is handled.
    m_edit_field->set_swipe({});
    Button::on_pointer_down(event);
}

void KeyButton::on_pointer_up(const PointerEvent& event) {
    // Released where it went down, so a swipe never cancels the key.
    PointerEvent release = event;
    release.x = m_down.x;
    release.y = m_down.y;
    Button::on_pointer_up(release);
}

TypingLine::TypingLine(Container& keyboard) : Button(keyboard, u"btnText", SkinMode::Form) {}

void TypingLine::paint(RenderSurface& into, Point at) {
    Button::paint(into, at);
    const TextCursorPlace place = text_cursor(m_cursor);
    // A tenth of the height but at least one pixel: 24 high gives 2.
    const std::int32_t width = std::max(1, place.height / 10);
    // A cursor past the end of a long text would stand on the border.
    if (place.at.x + width > size().x) {
        return;
    }
    fill_rect(into, at + place.at, {width, place.height},
              appearances()[static_cast<std::size_t>(state())].color);
}

void TypingLine::on_pointer_down(const PointerEvent& event) {
    Button::on_pointer_down(event);
    const std::int32_t x = event.x - position().x;
    const std::u16string_view line = text();
    std::size_t best = 0;
    // Tries each boundary, the end of the text included, which is why the test for the end comes
    // after the comparison. A press midway between two goes to the earlier one.
    for (std::size_t boundary = 0;; boundary = next_boundary(line, boundary)) {
        if (std::abs(text_cursor(boundary).at.x - x) < std::abs(text_cursor(best).at.x - x)) {
            best = boundary;
        }
        if (boundary == line.size()) {
            break;
        }
    }
    m_cursor = best;
}

void TypingLine::set_text(std::u16string text) {
    // Must come before the move, after which the size of text can't be relied on.
    m_cursor = text.size();
    Button::set_text(std::move(text));
}

void TypingLine::insert(std::u16string_view text) {
    std::u16string line = this->text();
    line.insert(m_cursor, text);
    // ab with the cursor at 1 and xy inserted gives axyb and cursor 3.
    change(std::move(line), m_cursor + text.size());
}

void TypingLine::erase_before() {
    const std::size_t from = previous_boundary(text(), m_cursor);
    std::u16string line = text();
    line.erase(from, m_cursor - from);
    change(std::move(line), from);
}

void TypingLine::erase_after() {
    const std::size_t to = next_boundary(text(), m_cursor);
    std::u16string line = text();
    line.erase(m_cursor, to - m_cursor);
    change(std::move(line), m_cursor);
}

bool TypingLine::move_cursor(KeyCode key) {
    switch (key) {
    case KeyCode::Left:
        m_cursor = previous_boundary(text(), m_cursor);
        return true;
    case KeyCode::Right:
        m_cursor = next_boundary(text(), m_cursor);
        return true;
    case KeyCode::Home:
        m_cursor = 0;
        return true;
    case KeyCode::End:
        m_cursor = text().size();
        return true;
    default:
        return false;
    }
}

// Goes to Button::set_text directly, as the line's own set_text would send the cursor to the end.
void TypingLine::change(std::u16string text, std::size_t cursor) {
    Button::set_text(std::move(text));
    m_cursor = cursor;
}

BackdropButton::BackdropButton(Container& keyboard) : Button(keyboard, u"Button", SkinMode::Kind) {}

void BackdropButton::paint(RenderSurface& into, Point at) {
    if (m_live_form) {
        // The screen is cleared before the keyboard is drawn, as it is for the form alone.
        draw_darkened(*m_live_form, into, at, size());
    } else {
        draw(m_picture, into, at, CopyOp());
    }
}

void BackdropButton::take_picture(Container& form) {
    // Takes the backdrop's current size, so it must be laid out first; a later resize does not
    // touch the picture.
    m_picture.recreate(size());
    fill_rect(m_picture, {0, 0}, size(), black);
    draw_darkened(form, m_picture, {0, 0}, size());
}

KeyboardForm::KeyboardForm(const Skin& skin, EditField& edit_field, Point screen_size)
    : Container(skin, u"Edit", SkinMode::Form, &edit_field, {0, 0}, screen_size),
      m_edit_field(&edit_field) {
    for (auto& key : m_keys) {
        // The place in the array is the key index that key() and key_index() use.
        key = std::make_unique<KeyButton>(*this, edit_field);
    }
}

KeyboardForm::~KeyboardForm() = default;

void KeyboardForm::set_layout(Point origin, Point size) {
    // The base goes first, so that the keys are placed in a form that already has its new
    // rectangle.
    Container::set_layout(origin, size);
    m_edit_field->layout_keys();
}

void KeyboardForm::reload_skin() {
    Container::reload_skin();
    m_edit_field->layout_keys();
}

Control* KeyboardForm::control_at(Point point) const {
    // Hidden controls are no target: the hidden free space spans the keys and would swallow
    // presses near its centre.
    std::vector<TargetBox> boxes;
    std::vector<Control*> targets;
    for (Control* control : controls()) {
        if (control->is_visible()) {
            // boxes and targets grow together, so that an index into one fits the other; their
            // order is that of controls(), which decides between equal distances.
            boxes.push_back({control->position(), control->size()});
            targets.push_back(control);
        }
    }
    if (const std::optional<std::size_t> nearest = nearest_centre(boxes, point)) {
        return targets[*nearest];
    }
    // No visible centre is closer than 22 pixels, as when a wide control is pressed far from its
    // middle.
    return Container::control_at(point);
}

bool KeyboardForm::on_char(std::u16string_view text) {
    return m_edit_field->type_text(text);
}

bool KeyboardForm::key_down(KeyCode key) {
    // A key the edit field refuses still reaches the container.
    if (!bound_control(key) && m_edit_field->type_key(key)) {
        return true;
    }
    return Container::key_down(key);
}

std::optional<std::int32_t> KeyboardForm::key_index(const Control& control) const {
    // Compares addresses; backspace is a key too and gives 29, while Shift, space and OK give
    // none.
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].get() == &control) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

} // namespace pelicardia
