/*
 * Holds the controls of a form in z-order, routes pointer, key and focus events to them and passes
 * what they raise on to the form's listener. One list serves both ways: painting walks it from the
 * bottom up, hit testing from the top down. A pressed control captures the pointer until the last
 * button is up, while keys go to a control bound to them or else to the focused one. The container
 * owns just the automatic controls that the skin names; it refers to the others by plain pointers,
 * which unregister_control has to drop before a control goes away.
 */
#include "skin/container.h"

#include "graphics/fill.h"
#include "runtime/fatal_error.h"
#include "skin/skin.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace pelicardia {

namespace {

std::unique_ptr<Control> build_plain_control(Container& container, const std::u16string& name) {
    return std::make_unique<Control>(container, name, SkinMode::Form);
}

// Shared by all containers. A new builder affects only automatic controls created after it is
// installed, at construction or at a skin reload.
AutomaticButtonBuilder automatic_button_builder = build_plain_control;

bool by_z_order(const Control* a, const Control* b) {
    return a->z_order() < b->z_order();
}

constexpr std::int32_t focus_ring_width = 2;

bool by_tab_order(const Control* a, const Control* b) {
    return a->tab_order() < b->tab_order();
}

} // namespace

void install_automatic_button_builder(AutomaticButtonBuilder builder) {
    automatic_button_builder = builder ? builder : build_plain_control;
}

Container::Container(const Skin& skin, std::u16string name, SkinMode mode, FormListener* listener,
                     Point origin, Point size)
    : m_mode(mode), m_skin(&skin), m_origin(origin), m_size(size), m_listener(listener) {
    // In Kind mode the form name stays empty, so the container gets no automatic controls and
    // reads no design size.
    if (mode == SkinMode::Kind) {
        m_kind_name = std::move(name);
    } else {
        m_form_name = std::move(name);
    }
    read_form_properties();
    create_automatic_controls();
}

void Container::on_control_click(Control& sender, const ClickEvent& event) {
    if (m_listener) {
        m_listener->on_control_click(sender, event);
    }
}

void Container::on_menu_command(std::u16string_view command) {
    if (m_listener) {
        m_listener->on_menu_command(command);
    }
}

void Container::on_control_state_changed(Control& sender) {
    if (m_listener) {
        m_listener->on_control_state_changed(sender);
    }
}

void Container::on_edit_accepted(Control& sender) {
    if (m_listener) {
        m_listener->on_edit_accepted(sender);
    }
}

void Container::on_item_activated(Control& sender, const ItemEvent& event) {
    if (m_listener) {
        m_listener->on_item_activated(sender, event);
    }
}

void Container::on_selection_changed(Control& sender) {
    if (m_listener) {
        m_listener->on_selection_changed(sender);
    }
}

void Container::on_focus_request() {
    if (m_listener) {
        m_listener->on_focus_request();
    }
}

// While the container is inactive the new focus is only recorded, and set_active announces it
// later. The old control hears of its loss while is_focused still holds for it; the new one is
// told after the change.
void Container::set_focus(Control* control) {
    if (control == m_focused) {
        return;
    }
    if (m_active && m_focused) {
        m_focused->on_focus_lost(control);
    }
    m_focused = control;
    if (m_active && control) {
        control->on_focus_gained();
    }
}

bool Container::is_focused(const Control& control) const {
    return m_active && &control == m_focused;
}

void Container::set_active(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    // The focused control is told that it lost the focus but stays recorded, so activating the
    // container again gives the focus back to it.
    if (!active) {
        if (m_focused) {
            m_focused->on_focus_lost(nullptr);
        }
        return;
    }
    // A focus found now is announced by set_focus itself.
    if (m_focused) {
        m_focused->on_focus_gained();
    } else {
        move_focus();
    }
}

void Container::set_enabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (!enabled) {
        change_hover(nullptr);
        // Ends a press under way at the last known pointer position. The captured control is
        // checked on each round because its handler may unregister it, which clears m_captured.
        for (std::int32_t button = 0; button < std::ssize(m_pressed) && m_captured; ++button) {
            m_pressed[button] = false;
            m_captured->on_pointer_up({m_pointer_position.x, m_pointer_position.y, 0, button, 0});
        }
        m_captured = nullptr;
    }
    // By index, as a handler that adds or removes controls would invalidate an iterator.
    for (std::size_t index = 0; index < m_controls.size(); ++index) {
        m_controls[index]->announce_container_enabled();
    }
}

void Container::set_visible(bool visible) {
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    for (std::size_t index = 0; index < m_controls.size(); ++index) {
        m_controls[index]->announce_container_visibility();
    }
}

// Done here, while the container's members still exist, because the automatic controls refer to
// this container until they are gone.
Container::~Container() {
    destroy_automatic_controls();
}

void Container::animate(double seconds) {
    // By index: an event raised at the end of an animation may add or remove controls.
    for (std::size_t index = 0; index < m_controls.size(); ++index) {
        m_controls[index]->animate(seconds);
    }
}

bool Container::is_moving() const {
    return std::any_of(m_controls.begin(), m_controls.end(),
                       [](const Control* control) { return control->is_moving(); });
}

void Container::set_layout(Point origin, Point size) {
    m_origin = origin;
    m_size = size;
    for (auto control = m_controls.rbegin(); control != m_controls.rend(); ++control) {
        (*control)->relayout();
    }
}

// The new skin may name other automatic controls, so they are destroyed and built anew; a pointer
// to one does not survive a reload. Sorting comes last, as the z-orders may have changed once the
// controls have reloaded.
void Container::reload_skin() {
    destroy_automatic_controls();
    read_form_properties();
    create_automatic_controls();
    for (std::size_t index = 0; index < m_controls.size(); ++index) {
        m_controls[index]->reload_skin();
    }
    sort_controls();
}

// Searches from the top, so the control painted last wins. Disabled controls are found too: they
// shield what lies under them, and the callers decide whether to pass the event on.
Control* Container::control_at(Point point) const {
    const auto found =
        std::find_if(m_controls.rbegin(), m_controls.rend(), [point](const Control* control) {
            return control->is_visible() && control->hit_test(point);
        });
    return found == m_controls.rend() ? nullptr : *found;
}

void Container::pointer_move(const PointerEvent& event) {
    remember_pointer(event);
    // A captured control gets the moves even outside its edges, and the hover stays as it was
    // until the capture ends.
    if (m_captured) {
        m_captured->on_pointer_move(event);
        return;
    }
    Control* control = control_at({event.x, event.y});
    if (!control || !control->is_enabled()) {
        change_hover(nullptr);
        return;
    }
    change_hover(control);
    control->on_pointer_move(event);
}

void Container::pointer_leave() {
    if (!m_captured) {
        change_hover(nullptr);
    }
}

void Container::pointer_down(const PointerEvent& event) {
    remember_pointer(event);
    // A press hides the focus ring, whichever control it hits.
    m_focus_ring = nullptr;
    // A further button pressed during a capture goes to the captured control, wherever the pointer
    // is. The focus moves before the control sees the press.
    if (!m_captured) {
        Control* control = control_at({event.x, event.y});
        if (control && control->is_enabled()) {
            change_hover(control);
            m_captured = control;
            if (control->is_focusable()) {
                set_focus(control);
            }
        } else if (control) {
            change_hover(nullptr);
        }
    }
    // Tested again, since the hover and focus handlers above may have unregistered the control.
    // The button number indexes m_pressed and so must lie within its size.
    if (m_captured) {
        m_captured->on_pointer_down(event);
        m_pressed[event.button] = true;
    }
}

void Container::pointer_up(const PointerEvent& event) {
    remember_pointer(event);
    if (!m_captured) {
        return;
    }
    m_pressed[event.button] = false;
    m_captured->on_pointer_up(event);
    // With two buttons down, releasing the first keeps the capture and releasing the second ends
    // it.
    if (!any_button_pressed()) {
        m_captured = nullptr;
    }
}

void Container::pointer_other(const PointerEvent& event) {
    // Unlike a press, this reaches a disabled control as well.
    Control* control = m_captured ? m_captured : control_at({event.x, event.y});
    if (control) {
        control->on_pointer_other(event);
    }
}

bool Container::on_char(std::u16string_view text) {
    return m_focused && m_focused->on_char(text);
}

bool Container::key_down(KeyCode key) {
    // A bound control takes precedence over the focused one and sees its key as Enter, so the key
    // works it as Enter would.
    if (Control* bound = bound_control(key)) {
        return bound->on_key_down(KeyCode::Enter);
    }
    return m_focused && m_focused->on_key_down(key);
}

bool Container::key_up(KeyCode key) {
    if (Control* bound = bound_control(key)) {
        return bound->on_key_up(KeyCode::Enter);
    }
    return m_focused && m_focused->on_key_up(key);
}

void Container::register_control(Control& control) {
    // Ids must be unique within a container, as find_control returns the first match; controls
    // with an empty id are exempt.
    if (!control.id().empty() && find_control(control.id())) {
        fatal_error(u"Container::register_control",
                    u"control with id {" + control.id() + u"} already exists in container");
    }
    // Among equal z-orders the control registered later goes after the others, and so on top. The
    // search relies on the list being sorted already.
    m_controls.insert(std::upper_bound(m_controls.begin(), m_controls.end(), &control, by_z_order),
                      &control);
}

// Forgets every pointer through which the container would call the control, without telling it of
// a lost focus or hover. m_painted_controls may keep the old pointer, but it is only compared,
// never followed.
void Container::unregister_control(Control& control) {
    if (m_focused == &control) {
        m_focused = nullptr;
    }
    if (m_captured == &control) {
        m_captured = nullptr;
        m_pressed.fill(false);
    }
    if (m_hover == &control) {
        m_hover = nullptr;
    }
    if (m_focus_ring == &control) {
        m_focus_ring = nullptr;
    }
    std::erase(m_controls, &control);
}

Control* Container::find_control(std::u16string_view id) const {
    const auto found = std::find_if(m_controls.begin(), m_controls.end(),
                                    [id](const Control* control) { return control->id() == id; });
    return found == m_controls.end() ? nullptr : *found;
}

// Goes to the next control in tab order and wraps round: from the last of three it returns to the
// first. It also starts at the first when the focused control is hidden, disabled or absent. Equal
// tab orders follow the z-order, because the candidates come from the sorted list and the sort is
// stable.
void Container::move_focus() {
    std::vector<Control*> candidates;
    std::copy_if(m_controls.begin(), m_controls.end(), std::back_inserter(candidates),
                 [](const Control* control) {
                     return control->is_focusable() && control->is_visible() &&
                            control->is_enabled();
                 });
    if (candidates.empty()) {
        set_focus(nullptr);
        return;
    }
    std::stable_sort(candidates.begin(), candidates.end(), by_tab_order);
    const auto current = std::find(candidates.begin(), candidates.end(), m_focused);
    const bool has_next = current != candidates.end() && current + 1 != candidates.end();
    set_focus(has_next ? *(current + 1) : candidates.front());
}

void Container::sort_controls() {
    std::stable_sort(m_controls.begin(), m_controls.end(), by_z_order);
}

void Container::paint(RenderSurface& into, Point at) {
    for (Control* control : m_controls) {
        if (control->is_visible()) {
            // Control positions share the coordinates of m_origin: with an origin of 10, a control
            // at 30 is painted 20 from at.
            control->paint_animated(into, at + control->position() - m_origin);
        }
    }
    paint_focus_ring(into, at);
}

void Container::add_damage(Damage& damage, Point at) {
    // Any control added, removed or restacked since the last call changes the list, and then
    // everything is repainted instead of working out which areas were uncovered.
    if (m_controls != m_painted_controls) {
        damage.add_everything();
        m_painted_controls = m_controls;
    }
    for (Control* control : m_controls) {
        const Point place = at + control->position() - m_origin;
        const Point size = control->size();
        // A hidden control passes an empty rectangle, so it claims no area of its own.
        const Rect now = control->is_visible()
                             ? Rect{place.x, place.y, place.x + size.x, place.y + size.y}
                             : Rect{};
        // The snapshot of a SCALE animation moves towards its zoom point, outside the control.
        if (control->is_animating()) {
            damage.add_everything();
        }
        control->add_damage(damage, now);
        damage.add_covered(control->covered(now));
    }
    Rect ring;
    if (m_focus_ring && m_focus_ring_color.alpha != 0 && m_focus_ring->is_visible()) {
        const Point origin = at + m_focus_ring->position() - m_origin;
        const Point size = m_focus_ring->size();
        ring = {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
    }
    // Both the old and the new place are damaged: the first to wipe the old ring, the second to
    // show the new one. A change of colour alone does the same.
    if (ring != m_painted_ring || m_focus_ring_color != m_painted_ring_color) {
        damage.add(m_painted_ring);
        damage.add(ring);
    }
    m_painted_ring = ring;
    m_painted_ring_color = m_focus_ring_color;
}

Point Container::needed_size() const {
    Point needed = m_design_size;
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        const Control& control = **it;
        // A control anchored to both sides grows with the form, so what it lacks is added to the
        // form's design size. A form of 200 with a control designed for 120 but 80 in the skin
        // needs 240. The largest need wins, and the result is never below the design size.
        const Point stretch = m_design_size + control.design_size() - control.skin_size();
        if (control.anchor_x() == Anchor::BOTH_SIDE) {
            needed.x = std::max(needed.x, stretch.x);
        }
        if (control.anchor_y() == Anchor::BOTH_SIDE) {
            needed.y = std::max(needed.y, stretch.y);
        }
    }
    return needed;
}

std::int32_t Container::tag_at(Point point) const {
    const Control* control = control_at(point);
    return control ? control->tag_at(point) : 0;
}

void Container::read_form_properties() {
    if (m_mode == SkinMode::Unskinned) {
        return;
    }
    m_focus_ring_color = m_skin->get_form_color(m_form_name, u"FocusRing", {0, 0, 0, 0});
    m_animation_kind =
        animation_kind_from_name(m_skin->get_form_string(m_form_name, u"AnimationKind", u""));
    if (!m_form_name.empty()) {
        m_design_size = m_skin->get_form_point(m_form_name, u"Size", {});
    }
}

void Container::create_automatic_controls() {
    if (m_mode == SkinMode::Unskinned || m_form_name.empty()) {
        return;
    }
    const std::int32_t count = m_skin->auto_control_count(m_form_name);
    for (std::int32_t index = 0; index < count; ++index) {
        const auto [name, class_name] = m_skin->auto_control_at(m_form_name, index);
        // Entries of other classes are passed over.
        if (class_name == u"Auto.Button") {
            m_automatic_controls.push_back(automatic_button_builder(*this, name));
        }
    }
}

void Container::destroy_automatic_controls() {
    // Taken one at a time from the back, so the controls go in the reverse order of their
    // creation.
    while (!m_automatic_controls.empty()) {
        m_automatic_controls.pop_back();
    }
}

void Container::change_hover(Control* control) {
    if (control == m_hover) {
        return;
    }
    // The hover is changed before either control is told, so a handler that leads back here finds
    // the new state.
    Control* old_hover = m_hover;
    m_hover = control;
    if (old_hover) {
        old_hover->on_pointer_leave(control);
    }
    if (control) {
        control->on_pointer_enter();
    }
}

void Container::paint_focus_ring(RenderSurface& into, Point at) const {
    if (!m_focus_ring || m_focus_ring_color.alpha == 0 || !m_focus_ring->is_visible()) {
        return;
    }
    // Inside the control's edges, so that a control at the screen's edge shows all of it.
    const Point origin = at + m_focus_ring->position() - m_origin;
    const Point size = m_focus_ring->size();
    // At most half the control's size, so that opposite edges do not cross: a control 3 high gets
    // a ring of 1, and one 1 high gets none.
    const std::int32_t width = std::min({focus_ring_width, size.x / 2, size.y / 2});
    fill_rect(into, origin, {size.x, width}, m_focus_ring_color);
    fill_rect(into, {origin.x, origin.y + size.y - width}, {size.x, width}, m_focus_ring_color);
    fill_rect(into, origin, {width, size.y}, m_focus_ring_color);
    fill_rect(into, {origin.x + size.x - width, origin.y}, {width, size.y}, m_focus_ring_color);
}

Control* Container::bound_control(KeyCode key) const {
    // Without this, None would match a control whose bind is None.
    if (key == KeyCode::None) {
        return nullptr;
    }
    const auto found =
        std::find_if(m_controls.begin(), m_controls.end(), [key](const Control* control) {
            // Hidden and disabled controls are passed over, so the key then falls to another
            // control bound to it or to the focused one.
            return control->bind() == key && control->is_enabled() && control->is_visible();
        });
    return found == m_controls.end() ? nullptr : *found;
}

bool Container::any_button_pressed() const {
    return std::find(m_pressed.begin(), m_pressed.end(), true) != m_pressed.end();
}

} // namespace pelicardia
