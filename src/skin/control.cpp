/*
 * Keeps a control's properties, screen rectangle, visibility, focus and animation in step with the
 * container it belongs to. Properties are read through the container's skin into the skin
 * position, size and anchors; place() turns those, the container's current geometry and the
 * animation progress into the final rectangle, and relayout() reports it when it differs. Showing
 * and hiding run through one progress value, 0 at rest and 1 fully away, which animate() advances
 * and stop_animation() settles. The container must outlive the control, since construction, state
 * queries and destruction call into it.
 */
#include "skin/control.h"

#include "graphics/row_ops.h"
#include "platform/text.h"
#include "skin/container.h"
#include "skin/skin.h"

#include <array>
#include <cstddef>
#include <utility>

namespace pelicardia {

namespace {

// A whole show or hide animation takes a quarter of a second.
constexpr double animation_speed = 4.0;

// The index of the matching name becomes the enum value, so the array must list the names in the
// enum's numeric order: "RATIO" at index 3 gives Anchor::RATIO. No match gives the value 0.
template <typename Value, std::size_t count>
Value from_name(std::u16string_view name, const std::array<std::u16string_view, count>& names) {
    for (std::size_t index = 0; index < count; ++index) {
        if (names[index] == name) {
            return static_cast<Value>(index);
        }
    }
    return Value{};
}

struct AxisPlacement {
    std::int32_t position = 0;
    std::int32_t length = 0;
};

// o, c and d: the container's origin, current length and design length on this axis; p and s:
// the control's skin position and length.
AxisPlacement place_axis(Anchor anchor, std::int32_t o, std::int32_t c, std::int32_t d,
                         std::int32_t p, std::int32_t s) {
    // With o = 0, c = 500, d = 400, p = 10 and s = 100, BOTH_SIDE gives position 10 and length
    // 200, and MAX_SIDE gives position 110 and length 100.
    switch (anchor) {
    case Anchor::BOTH_SIDE:
        return {o + p, s + c - d};
    case Anchor::MAX_SIDE:
        return {o + c - d + p, s};
    case Anchor::RATIO:
        // A container without a design length has no ratio to scale by, so the skin values are
        // kept and the division by zero is avoided.
        if (d == 0) {
            return {o + p, s};
        }
        // The length is the difference of the two scaled edges, not the scaled length, so
        // neighbours still meet after rounding. With c = 15 and d = 10, controls at 0 and 5, each
        // 5 long, become 0 to 7 and 7 to 15; scaling the lengths alone would give 7 twice and
        // leave a gap.
        return {o + c * p / d, c * (p + s) / d - c * p / d};
    case Anchor::CENTER:
        if (d == 0) {
            return {o + p, s};
        }
        // With o = 0, c = 600, d = 400, p = 100 and s = 50 the centre 125 scales to 187, and
        // taking off half the length puts the control at 162.
        return {c * (p + s / 2) / d + o - s / 2, s};
    case Anchor::MIN_SIDE:
        break;
    }
    return {o + p, s};
}

std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

Anchor anchor_from_name(std::u16string_view name) {
    static constexpr std::array<std::u16string_view, 5> names = {u"MIN_SIDE", u"BOTH_SIDE",
                                                                 u"MAX_SIDE", u"RATIO", u"CENTER"};
    return from_name<Anchor>(name, names);
}

AnimationKind animation_kind_from_name(std::u16string_view name) {
    static constexpr std::array<std::u16string_view, 7> names = {
        u"NONE", u"LEFT", u"RIGHT", u"TOP", u"BOTTOM", u"SCALE", u"FLIP"};
    return from_name<AnimationKind>(name, names);
}

Control::Control(Container& container, std::u16string name, SkinMode mode)
    : m_mode(mode), m_container(&container) {
    if (mode == SkinMode::Kind) {
        m_kind_name = std::move(name);
    } else {
        m_id = std::move(name);
    }
    // The name must be stored first, because it selects the skin node to read. Reading comes
    // before registering so that the container receives a control whose z-order and tab order are
    // already set.
    read_common_properties();
    container.register_control(*this);
    place();
}

// The event slots here pass the sender on unchanged, so a listener further up still learns which
// control raised the event. A derived control that overrides one takes over the forwarding too.
void Control::on_control_click(Control& sender, const ClickEvent& event) {
    m_container->on_control_click(sender, event);
}

void Control::on_menu_command(std::u16string_view command) {
    m_container->on_menu_command(command);
}

void Control::on_control_state_changed(Control& sender) {
    m_container->on_control_state_changed(sender);
}

void Control::on_edit_accepted(Control& sender) {
    m_container->on_edit_accepted(sender);
}

void Control::on_item_activated(Control& sender, const ItemEvent& event) {
    m_container->on_item_activated(sender, event);
}

void Control::on_selection_changed(Control& sender) {
    m_container->on_selection_changed(sender);
}

Control::~Control() {
    m_container->unregister_control(*this);
}

// The container keeps its list sorted by this value, so a change has to be followed by a new sort.
void Control::set_z_order(std::int32_t z_order) {
    m_z_order = z_order;
    m_container->sort_controls();
}

void Control::set_focusable(bool focusable) {
    m_focusable = focusable;
    // Asks the virtual is_focusable() and not the flag, so a derived control that still calls
    // itself focusable keeps the focus.
    if (!is_focusable() && holds_focus()) {
        m_container->move_focus();
    }
}

void Control::animate(double seconds) {
    if (m_animation_direction == 0) {
        return;
    }
    // At speed 4, a step of 0.1 seconds moves the progress by 0.4: a control being shown goes from
    // 1.0 to 0.6.
    m_animation_progress += m_animation_direction * seconds * animation_speed;
    if (m_animation_progress >= 1.0 || m_animation_progress <= 0.0) {
        // Resets the progress to 0, so overshoot needs no clamping and the relayout below puts the
        // control at its resting place.
        stop_animation();
    }
    relayout();
}

// The far edges are exclusive: a control at x 10 with width 20 takes 10 to 29, so adjoining
// controls never both claim a point and one of zero size is never hit.
bool Control::hit_test(Point point) const {
    return m_position.x <= point.x && point.x < m_position.x + m_size.x &&
           m_position.y <= point.y && point.y < m_position.y + m_size.y;
}

void Control::reload_skin() {
    read_common_properties();
    relayout();
}

void Control::set_visible(bool visible) {
    // Compares effective states, so changing the flag inside a hidden container sends no
    // notification.
    const bool was_visible = is_visible();
    m_visible = visible;
    if (is_visible() != was_visible) {
        on_visibility_changed(is_visible());
    }
    // Tests the control's own flag, so a control keeps the focus while merely its container is
    // hidden.
    if (!m_visible && holds_focus()) {
        m_container->move_focus();
    }
    // A control that is shown claims the focus if nobody holds it. set_enabled() has no such step.
    if (m_visible && m_enabled && is_focusable() && m_container->focused_control() == nullptr) {
        m_container->set_focus(this);
    }
}

void Control::set_enabled(bool enabled) {
    const bool was_enabled = is_enabled();
    m_enabled = enabled;
    if (is_enabled() != was_enabled) {
        on_enabled_changed(is_enabled());
    }
    if (!m_enabled && holds_focus()) {
        m_container->move_focus();
    }
}

void Control::show_animated(bool visible) {
    const std::int32_t running = m_animation_direction;
    // During a hide m_visible is still true, so the flag tells the target state only while nothing
    // runs; after that the direction decides.
    if (running == 0 && visible == m_visible) {
        return;
    }
    if ((running == +1 && !visible) || (running == -1 && visible)) {
        return;
    }
    if (running != 0) {
        // Turns around from the progress reached: a hide at 0.3 runs back to 0 instead of jumping
        // to 1. A SCALE animation goes on with the snapshot it has.
        m_animation_direction = -running;
        return;
    }
    switch (m_animation_kind) {
    case AnimationKind::NONE:
        set_visible(visible);
        return;
    case AnimationKind::LEFT:
    case AnimationKind::RIGHT:
    case AnimationKind::TOP:
    case AnimationKind::BOTTOM:
        // The flag goes up at the start of a show so that the movement can be seen. For a hide it
        // stays up until stop_animation() clears it.
        if (visible) {
            set_visible(true);
        }
        break;
    case AnimationKind::SCALE:
        if (visible) {
            set_visible(true);
        }
        // The picture is taken once, at the size the control has now, and painted at the
        // snapshot's own origin. What changes in the control during the animation does not show
        // until it ends.
        m_snapshot.recreate(m_size);
        paint(m_snapshot, {0, 0});
        break;
    case AnimationKind::FLIP:
        return;
    }
    m_animation_progress = visible ? 1.0 : 0.0;
    m_animation_direction = visible ? -1 : +1;
}

// Replaces the skin's values, so in a skinned mode the next reload_skin() reads them afresh and
// this placement is lost.
void Control::set_placement(Point position, Point size) {
    m_skin_position = position;
    m_skin_size = size;
    relayout();
}

void Control::relayout() {
    const Point old_position = m_position;
    const Point old_size = m_size;
    place();
    // Slides change the position through place(), so on_layout_changed() is called during them as
    // well, whenever the rectangle moves by a whole pixel.
    if (m_position != old_position || m_size != old_size) {
        on_layout_changed(m_position, m_size);
    }
}

void Control::take_focus() {
    m_container->set_focus(this);
    m_container->on_focus_request();
}

void Control::add_damage(Damage& damage, Rect now) {
    // The previous rectangle counts too: a control that has just been hidden needs one more
    // repaint to vanish. Hidden both times, it adds nothing.
    if (!now.empty() || !m_painted.empty()) {
        damage.add_everything();
    }
    m_painted = now;
}

void Control::add_own_damage(Damage& damage, Rect now, bool changed) {
    if (changed || now != m_painted) {
        // The old place must be repainted to remove the control and the new one to show it, so
        // m_painted may be overwritten only after both are added.
        damage.add(m_painted);
        damage.add(now);
    }
    m_painted = now;
}

void Control::paint_animated(RenderSurface& into, Point at) {
    // Slides are painted normally, since place() has already moved the control.
    if (m_animation_direction == 0 || m_animation_kind != AnimationKind::SCALE) {
        paint(into, at);
        return;
    }
    // Blends from the full rectangle at t = 0 to the zoom point at t = 1. With at.x 100, zoom x
    // 300, width 80 and t = 0.25, the picture is drawn at x 150, 60 wide.
    const double t = m_animation_progress;
    const Point position = {truncated(at.x * (1.0 - t) + m_zoom_point.x * t),
                            truncated(at.y * (1.0 - t) + m_zoom_point.y * t)};
    const Point size = {truncated(m_size.x * (1.0 - t)), truncated(m_size.y * (1.0 - t))};
    draw_scaled(m_snapshot, into, position, size, KeyedBlendOp(255));
}

void Control::announce_container_visibility() {
    // With its own flag down the control stays hidden whatever the container does, so there is no
    // change to report. The container must have updated its flag before this call, as it is read
    // here.
    if (m_visible) {
        on_visibility_changed(m_container->is_visible());
    }
}

void Control::announce_container_enabled() {
    if (m_enabled) {
        on_enabled_changed(m_container->is_enabled());
    }
}

// The return type is deduced, so this definition must stay above the getters that use it. Result
// is the skin getter's own return type, which lets both returns agree even where the fallback is
// of another type, such as a string view for a string.
template <typename Getter, typename Fallback>
auto Control::read(Getter getter, std::u16string_view name, const Fallback& fallback) const {
    using Result = decltype((m_container->skin().*getter)({}, {}, name, fallback));
    if (m_mode == SkinMode::Unskinned) {
        return Result(fallback);
    }
    const std::u16string_view form =
        m_mode == SkinMode::Form ? std::u16string_view(m_container->form_name()) : u"";
    const std::u16string_view node = m_mode == SkinMode::Form ? m_id : m_kind_name;
    return (m_container->skin().*getter)(form, node, name, fallback);
}

Color Control::get_color(std::u16string_view name, Color fallback) const {
    return read(&Skin::get_color, name, fallback);
}

std::u16string Control::get_string(std::u16string_view name, std::u16string_view fallback) const {
    return read(&Skin::get_string, name, fallback);
}

std::int32_t Control::get_scaled_int(std::u16string_view name, std::int32_t fallback) const {
    return read(&Skin::get_scaled_int, name, fallback);
}

std::int32_t Control::get_int(std::u16string_view name, std::int32_t fallback) const {
    return read(&Skin::get_int, name, fallback);
}

Point Control::get_point(std::u16string_view name, Point fallback) const {
    return read(&Skin::get_point, name, fallback);
}

PictureRef Control::get_picture(std::u16string_view name, const PictureRef& fallback) const {
    return read(&Skin::get_picture, name, fallback);
}

FontHandle Control::get_font(std::u16string_view name, const FontHandle& fallback) const {
    return read(&Skin::get_font, name, fallback);
}

bool Control::is_visible() const {
    return m_visible && m_container->is_visible();
}

bool Control::is_enabled() const {
    return m_enabled && m_container->is_enabled();
}

bool Control::holds_focus() const {
    return m_container->focused_control() == this;
}

void Control::read_common_properties() {
    // Settles a running animation under the old kind before a new one is read; a reload in the
    // middle of a hide therefore leaves the control hidden. This happens for unskinned controls
    // too.
    stop_animation();
    if (m_mode == SkinMode::Unskinned) {
        return;
    }
    m_anchor_x = anchor_from_name(get_string(u"AnchorX", u""));
    m_anchor_y = anchor_from_name(get_string(u"AnchorY", u""));
    m_animation_kind = animation_kind_from_name(get_string(u"AnimationKind", u""));
    m_focus_picture = get_picture(u"Focus", PictureRef());
    m_tab_order = get_int(u"TabOrder", 0);
    m_skin_position = get_point(u"Position", {});
    m_skin_size = get_point(u"Size", {});
    m_z_order = get_int(u"ZOrder", 0);
    const auto bind = key_code_from_name(platform::utf16_to_utf8(get_string(u"Bind", u"")));
    // When the lookup yields no key, the binding held so far stays.
    if (bind) {
        m_bind = *bind;
    }
}

void Control::stop_animation() {
    const bool was_running = m_animation_direction != 0;
    m_animation_progress = 0.0;
    // A hide takes effect here, whether it ran to its end or was cut short; a show needs nothing,
    // as its flag is already up.
    if (m_animation_direction == +1) {
        set_visible(false);
    }
    m_animation_direction = 0;
    m_snapshot.recreate({0, 0});
    // Sent last, so that a listener finds is_animating() false and the visibility final.
    if (was_running) {
        on_control_state_changed(*this);
    }
}

void Control::place() {
    const Container& container = *m_container;
    const AxisPlacement x = place_axis(m_anchor_x, container.origin().x, container.size().x,
                                       container.design_size().x, m_skin_position.x, m_skin_size.x);
    const AxisPlacement y = place_axis(m_anchor_y, container.origin().y, container.size().y,
                                       container.design_size().y, m_skin_position.y, m_skin_size.y);
    m_position = {x.position, y.position};
    m_size = {x.length, y.length};
    // The progress is 0 at rest, which makes the offsets below vanish. At t = 0.25 a control 80
    // wide sliding LEFT lies 20 pixels left of its place. SCALE shifts nothing here, because
    // paint_animated() does its work at drawing time.
    const double t = m_animation_progress;
    switch (m_animation_kind) {
    case AnimationKind::LEFT:
        m_position.x -= truncated(m_size.x * t);
        break;
    case AnimationKind::RIGHT:
        m_position.x += truncated(m_size.x * t);
        break;
    case AnimationKind::TOP:
        m_position.y -= truncated(m_size.y * t);
        break;
    case AnimationKind::BOTTOM:
        m_position.y += truncated(m_size.y * t);
        break;
    default:
        break;
    }
}

} // namespace pelicardia
