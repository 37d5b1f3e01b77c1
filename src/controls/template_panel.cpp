/*
 * Passes focus, visibility, layout, time and input on to an embedded container, and answers
 * questions about hits, tags, movement and key use from it. Painting goes wholly to the content,
 * while animation, damage and skin reloads also involve the Control base. Derived panels that
 * override one of these methods must call this version for the content to keep getting its share.
 */
#include "controls/template_panel.h"

#include <utility>

namespace pelicardia {

// The Control base is built first, so the skin property, position and size used for the content
// can already be read.
TemplatePanel::TemplatePanel(Container& container, std::u16string name, SkinMode mode)
    : Control(container, std::move(name), mode),
      m_content(container.skin(), form_template(), SkinMode::Form, this, position(), size()) {}

void TemplatePanel::on_focus_request() {
    take_focus();
}

void TemplatePanel::on_focus_gained() {
    m_content.set_active(true);
}

void TemplatePanel::on_focus_lost(Control* /*new_focus*/) {
    m_content.set_active(false);
}

void TemplatePanel::on_visibility_changed(bool visible) {
    m_content.set_visible(visible);
}

std::int32_t TemplatePanel::tag_at(Point point) const {
    return m_content.tag_at(point);
}

void TemplatePanel::on_enabled_changed(bool enabled) {
    m_content.set_enabled(enabled);
}

void TemplatePanel::animate(double seconds) {
    Control::animate(seconds);
    m_content.animate(seconds);
}

bool TemplatePanel::is_moving() const {
    return Control::is_moving() || m_content.is_moving();
}

void TemplatePanel::paint(RenderSurface& into, Point at) {
    m_content.paint(into, at);
}

void TemplatePanel::add_damage(Damage& damage, Rect now) {
    if (now != painted()) {
        Control::add_damage(damage, now);
    } else if (!now.empty()) {
        // The frame is unchanged here, so the content adds its own damage from the panel's corner;
        // an empty frame that stays empty adds nothing.
        m_content.add_damage(damage, now.top_left());
    }
}

bool TemplatePanel::hit_test(Point point) const {
    return m_content.control_at(point) != nullptr;
}

void TemplatePanel::on_pointer_leave(Control* /*new_hover*/) {
    m_content.pointer_leave();
}

void TemplatePanel::on_pointer_move(const PointerEvent& event) {
    m_content.pointer_move(event);
}

void TemplatePanel::on_pointer_down(const PointerEvent& event) {
    m_content.pointer_down(event);
}

void TemplatePanel::on_pointer_up(const PointerEvent& event) {
    m_content.pointer_up(event);
}

void TemplatePanel::on_pointer_other(const PointerEvent& event) {
    m_content.pointer_other(event);
}

bool TemplatePanel::on_char(std::u16string_view text) {
    return m_content.on_char(text);
}

bool TemplatePanel::on_key_down(KeyCode key) {
    return m_content.key_down(key);
}

bool TemplatePanel::on_key_up(KeyCode key) {
    return m_content.key_up(key);
}

void TemplatePanel::on_layout_changed(Point position, Point size) {
    // The content takes the panel's own position, not 0, 0, so points and pointer events can be
    // passed on unconverted.
    m_content.set_layout(position, size);
}

Point TemplatePanel::design_size() const {
    return max(Control::design_size(), m_content.needed_size());
}

void TemplatePanel::reload_skin() {
    Control::reload_skin();
    // The new skin may name another form, so the name is replaced before the content reloads.
    m_content.set_form_name(form_template());
    m_content.reload_skin();
}

} // namespace pelicardia
