#include "controls/keyboard.h"

#include "controls/edit_field.h"
#include "graphics/row_ops.h"

#include <vector>

namespace pelicardia {

KeyButton::KeyButton(Container& keyboard, EditField& edit_field)
    : Button(keyboard, u"btnLetter", SkinMode::Kind), m_edit_field(&edit_field) {}

void KeyButton::on_pointer_move(const PointerEvent& event) {
    m_edit_field->set_swipe(swipe_of(m_down, {event.x, event.y}));
    notify_state_changed();
}

void KeyButton::on_pointer_down(const PointerEvent& event) {
    m_down = {event.x, event.y};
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

BackdropButton::BackdropButton(Container& keyboard) : Button(keyboard, u"Button", SkinMode::Kind) {}

void BackdropButton::paint(RenderSurface& into, Point at) {
    draw(m_picture, into, at, CopyOp());
}

KeyboardForm::KeyboardForm(const Skin& skin, EditField& edit_field, Point screen_size)
    : Container(skin, u"Edit", SkinMode::Form, &edit_field, {0, 0}, screen_size),
      m_edit_field(&edit_field) {
    for (auto& key : m_keys) {
        key = std::make_unique<KeyButton>(*this, edit_field);
    }
}

KeyboardForm::~KeyboardForm() = default;

void KeyboardForm::set_layout(Point origin, Point size) {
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
            boxes.push_back({control->position(), control->size()});
            targets.push_back(control);
        }
    }
    if (const std::optional<std::size_t> nearest = nearest_centre(boxes, point)) {
        return targets[*nearest];
    }
    return Container::control_at(point);
}

std::optional<std::int32_t> KeyboardForm::key_index(const Control& control) const {
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].get() == &control) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

} // namespace pelicardia
