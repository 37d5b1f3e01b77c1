#pragma once

#include "graphics/damage.h"
#include "graphics/font.h"
#include "graphics/geometry.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "skin/form_listener.h"
#include "window/key_code.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia {

class Container;

// Where a control or a form takes its properties from.
enum class SkinMode : std::int32_t {
    Form = 0,      // a node of its form: the container's form name and the control's id
    Kind = 1,      // the skin kind named like the control, outside any form
    Unskinned = 2, // reads nothing from the skin
};

// How a control is placed along one axis when its container is larger or smaller than the
// form it was designed for. Skins name them exactly like this.
enum class Anchor : std::int32_t {
    MIN_SIDE = 0,  // keeps the distance to the near edge
    BOTH_SIDE = 1, // keeps both distances: grows with the container
    MAX_SIDE = 2,  // keeps the distance to the far edge
    RATIO = 3,     // position and size scale with the container
    CENTER = 4,    // the centre scales, the size stays
};

// Show and hide animations of controls, and the transitions of forms.
enum class AnimationKind : std::int32_t {
    NONE = 0,
    LEFT = 1,
    RIGHT = 2,
    TOP = 3,
    BOTTOM = 4,
    SCALE = 5,
    FLIP = 6, // known to skins, but controls do not animate with it
};

// Exact, case-sensitive lookups; any other name gives the first value.
Anchor anchor_from_name(std::u16string_view name);
AnimationKind animation_kind_from_name(std::u16string_view name);

struct PointerEvent {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t time = 0;  // the message time
    std::int32_t button = 0; // 0 to 2
    std::uint32_t flags = 0;
};

// The base of everything shown on a form. A control lives in one container: it registers
// itself there on construction and leaves on destruction. Its events go up through its event
// slots to the container and on to the container's listener.
class Control : public FormListener {
public:
    Control(Container& container, std::u16string name, SkinMode mode);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    void on_control_click(Control& sender, const ClickEvent& event) override;
    void on_menu_command(std::u16string_view command) override;
    void on_control_state_changed(Control& sender) override;
    void on_edit_accepted(Control& sender) override;
    void on_item_activated(Control& sender, const ItemEvent& event) override;
    void on_selection_changed(Control& sender) override;
    // Only a template panel answers a focus request.
    void on_focus_request() override {}

    virtual ~Control();
    virtual void set_z_order(std::int32_t z_order);
    virtual void set_focusable(bool focusable);
    virtual bool is_focusable() const { return m_focusable; }
    virtual void on_focus_gained() {}
    virtual void on_focus_lost(Control* /*new_focus*/) {}
    virtual void on_visibility_changed(bool /*visible*/) {}
    virtual std::int32_t tag_at(Point /*point*/) const { return m_tag; }
    virtual void on_enabled_changed(bool /*enabled*/) {}
    virtual void animate(double seconds);
    // True while animate still changes what the control shows.
    virtual bool is_moving() const { return is_animating(); }
    virtual void paint(RenderSurface& /*into*/, Point /*at*/) {}
    // Adds to damage what must be painted again for the control since its last paint, now
    // where it lies in the frame (empty while it is hidden), and keeps now. A control may draw
    // anywhere and change at any time, so by default the whole frame while it shows; one that
    // draws only inside what it adds and adds whatever changed says so by overriding this.
    virtual void add_damage(Damage& damage, Rect now);
    // The part of now, where it lies in the frame, that its next paint covers with pixels of its
    // own whatever lies under them; none by default.
    virtual Rect covered(Rect /*now*/) const { return {}; }
    virtual bool hit_test(Point point) const;
    virtual void on_pointer_enter() {}
    virtual void on_pointer_leave(Control* /*new_hover*/) {}
    virtual void on_pointer_move(const PointerEvent& /*event*/) {}
    virtual void on_pointer_down(const PointerEvent& /*event*/) {}
    virtual void on_pointer_up(const PointerEvent& /*event*/) {}
    virtual void on_pointer_other(const PointerEvent& /*event*/) {}
    virtual bool on_char(std::u16string_view /*text*/) { return false; }
    virtual bool on_key_down(KeyCode /*key*/) { return false; }
    virtual bool on_key_up(KeyCode /*key*/) { return false; }
    virtual void on_layout_changed(Point /*position*/, Point /*size*/) {}
    virtual Point design_size() const { return m_skin_size; }
    virtual void reload_skin();

    void set_visible(bool visible);
    void set_enabled(bool enabled);
    void show_animated(bool visible);
    void set_placement(Point position, Point size);
    void relayout();
    // Makes this the focused control of its container and asks the container's listener to do
    // the same for the panel that embeds the container, if any.
    void take_focus();
    // How the container draws the control: the snapshot while a SCALE animation runs.
    void paint_animated(RenderSurface& into, Point at);

    // Called by the container when its own visible or enabled flag changes.
    void announce_container_visibility();
    void announce_container_enabled();

    // Property getters of the control's own skin node; in SkinMode::Unskinned they give the
    // default.
    Color get_color(std::u16string_view name, Color fallback) const;
    std::u16string get_string(std::u16string_view name, std::u16string_view fallback) const;
    std::int32_t get_scaled_int(std::u16string_view name, std::int32_t fallback) const;
    std::int32_t get_int(std::u16string_view name, std::int32_t fallback) const;
    Point get_point(std::u16string_view name, Point fallback) const;
    PictureRef get_picture(std::u16string_view name, const PictureRef& fallback) const;
    FontHandle get_font(std::u16string_view name, const FontHandle& fallback) const;

    Container& container() const { return *m_container; }
    SkinMode mode() const { return m_mode; }
    const std::u16string& id() const { return m_id; }
    const std::u16string& kind_name() const { return m_kind_name; }
    std::int32_t z_order() const { return m_z_order; }
    std::int32_t tab_order() const { return m_tab_order; }
    KeyCode bind() const { return m_bind; }
    Anchor anchor_x() const { return m_anchor_x; }
    Anchor anchor_y() const { return m_anchor_y; }
    AnimationKind animation_kind() const { return m_animation_kind; }
    bool is_animating() const { return m_animation_direction != 0; }
    const PictureRef& focus_picture() const { return m_focus_picture; }
    Point position() const { return m_position; }
    Point size() const { return m_size; }
    Point skin_position() const { return m_skin_position; }
    Point skin_size() const { return m_skin_size; }
    // The control's own flags, and the effective states that include the container's.
    bool visible_flag() const { return m_visible; }
    bool enabled_flag() const { return m_enabled; }
    bool is_visible() const;
    bool is_enabled() const;
    // Whether the container's focus rests on this control (also while the container is inactive).
    bool holds_focus() const;

    void set_zoom_point(Point point) { m_zoom_point = point; }
    // Until the next skin reload.
    void set_animation_kind(AnimationKind kind) { m_animation_kind = kind; }
    void set_tag(std::int32_t tag) { m_tag = tag; }

protected:
    // Where the control was last painted, empty when it was hidden.
    Rect painted() const { return m_painted; }
    // The last painted rectangle and now when they differ or when changed, and keeps now.
    void add_own_damage(Damage& damage, Rect now, bool changed);

private:
    // A getter of the skin for this control's node; the fallback in SkinMode::Unskinned.
    template <typename Getter, typename Fallback>
    auto read(Getter getter, std::u16string_view name, const Fallback& fallback) const;
    void read_common_properties();
    void stop_animation();
    void place();

    SkinMode m_mode;
    Container* m_container;
    std::u16string m_id;
    std::u16string m_kind_name;
    std::int32_t m_z_order = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_focusable = true;
    Anchor m_anchor_x = Anchor::MIN_SIDE;
    Anchor m_anchor_y = Anchor::MIN_SIDE;
    Point m_position;
    Point m_size;
    Point m_skin_position;
    Point m_skin_size;
    AnimationKind m_animation_kind = AnimationKind::NONE;
    double m_animation_progress = 0.0;
    std::int32_t m_animation_direction = 0; // +1 hiding, -1 showing
    RenderSurface m_snapshot;               // what a SCALE animation shows
    Point m_zoom_point;
    PictureRef m_focus_picture;
    std::int32_t m_tab_order = 0;
    std::int32_t m_tag = 0;
    KeyCode m_bind = KeyCode::None;
    Rect m_painted;
};

} // namespace pelicardia
