#pragma once

#include "graphics/geometry.h"
#include "skin/choice_member.h"
#include "skin/control.h"
#include "skin/form_listener.h"
#include "window/key_code.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class RenderSurface;
class Skin;

// The controls of one form, and the hub between them and the rest of the program: paints them
// in z-order, routes pointer input to the topmost control under the pointer (with hover and
// capture) and keys to bound and focused controls, moves the focus in tab order, and passes its
// own visible and enabled states down. Events of its controls go on to its listener unless a
// form overrides their slots.
class Container : public FormListener {
public:
    // The listener is not owned and may be null.
    Container(const Skin& skin, std::u16string name, SkinMode mode, FormListener* listener,
              Point origin, Point size);
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    void on_control_click(Control& sender, const ClickEvent& event) override;
    void on_menu_command(std::u16string_view command) override;
    void on_control_state_changed(Control& sender) override;
    void on_edit_accepted(Control& sender) override;
    void on_item_activated(Control& sender, const ItemEvent& event) override;
    void on_selection_changed(Control& sender) override;
    void on_focus_request() override;

    virtual void set_focus(Control* control);
    virtual bool is_focused(const Control& control) const;
    virtual void set_active(bool active);
    virtual void set_enabled(bool enabled);
    virtual void set_visible(bool visible);
    virtual ~Container();
    virtual void animate(double seconds);
    // True while any of its controls moves.
    bool is_moving() const;
    virtual void set_layout(Point origin, Point size);
    virtual void reload_skin();
    virtual Control* control_at(Point point) const;
    virtual void pointer_move(const PointerEvent& event);
    virtual void pointer_leave();
    virtual void pointer_down(const PointerEvent& event);
    virtual void pointer_up(const PointerEvent& event);
    virtual void pointer_other(const PointerEvent& event);
    virtual bool on_char(std::u16string_view text);
    virtual bool key_down(KeyCode key);
    virtual bool key_up(KeyCode key);

    // Called by the control's constructor and destructor.
    void register_control(Control& control);
    void unregister_control(Control& control);

    Control* find_control(std::u16string_view id) const;
    // To the next control in tab order, wrapping around.
    void move_focus();
    void sort_controls();
    void paint(RenderSurface& into, Point at);
    // Adds what of the form, drawn at at, must be painted again since the last time this was
    // asked: the whole frame when its controls came or went, and what each control adds.
    void add_damage(Damage& damage, Point at);
    // The design size, widened for every control that stretches with the container and needs
    // more than its skin size.
    Point needed_size() const;
    std::int32_t tag_at(Point point) const;

    // The ring that keys move over the controls, drawn around the control (which may lie in a
    // panel inside this form) in the form's colour "FocusRing"; none without that colour. Null
    // takes it away, and so does any pointer press.
    void set_focus_ring(Control* control) { m_focus_ring = control; }
    Control* focus_ring() const { return m_focus_ring; }

    // A template panel points its content at another form of the skin on reload.
    void set_form_name(std::u16string form_name) { m_form_name = std::move(form_name); }

    const Skin& skin() const { return *m_skin; }
    SkinMode mode() const { return m_mode; }
    const std::u16string& form_name() const { return m_form_name; }
    const std::u16string& kind_name() const { return m_kind_name; }
    Point design_size() const { return m_design_size; }
    Point origin() const { return m_origin; }
    Point size() const { return m_size; }
    bool is_visible() const { return m_visible; }
    bool is_enabled() const { return m_enabled; }
    bool is_active() const { return m_active; }
    AnimationKind animation_kind() const { return m_animation_kind; }
    // In z-order, lowest first.
    const std::vector<Control*>& controls() const { return m_controls; }
    Control* focused_control() const { return m_focused; }
    Control* hover_control() const { return m_hover; }
    Control* captured_control() const { return m_captured; }
    // The members of choice groups built in this container, in construction order; they keep
    // the list themselves.
    std::vector<ChoiceMember*>& choice_members() { return m_choice_members; }

protected:
    // The first enabled, visible control bound to the key; null for None.
    Control* bound_control(KeyCode key) const;

private:
    void read_form_properties();
    void create_automatic_controls();
    void destroy_automatic_controls();
    void change_hover(Control* control);
    void paint_focus_ring(RenderSurface& into, Point at) const;
    bool any_button_pressed() const;
    void remember_pointer(const PointerEvent& event) { m_pointer_position = {event.x, event.y}; }

    SkinMode m_mode;
    const Skin* m_skin;
    std::u16string m_form_name;
    std::u16string m_kind_name;
    Point m_design_size;
    Point m_origin;
    Point m_size;
    Point m_pointer_position;
    bool m_visible = false;
    bool m_enabled = true;
    FormListener* m_listener;
    std::vector<Control*> m_controls; // sorted by z-order; equal z-orders in registration order
    std::vector<std::unique_ptr<Control>> m_automatic_controls;
    Control* m_focused = nullptr;
    bool m_active = false;
    Control* m_hover = nullptr;
    Control* m_captured = nullptr;
    std::array<bool, 3> m_pressed{};
    AnimationKind m_animation_kind = AnimationKind::NONE;
    Color m_focus_ring_color{0, 0, 0, 0}; // alpha 0: the form has no ring
    Control* m_focus_ring = nullptr;
    std::vector<Control*> m_painted_controls;
    Rect m_painted_ring;
    Color m_painted_ring_color;
    std::vector<ChoiceMember*> m_choice_members;
};

// Builds the control for an "Auto.Button" entry of a form record. The button belongs to the
// controls layer above this one, which installs its builder at start-up; until then such an
// entry becomes a plain control that only takes its place on the form.
using AutomaticButtonBuilder = std::unique_ptr<Control> (*)(Container& container,
                                                            const std::u16string& name);
// Null puts the plain control back.
void install_automatic_button_builder(AutomaticButtonBuilder builder);

} // namespace pelicardia
