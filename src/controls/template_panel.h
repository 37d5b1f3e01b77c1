#pragma once

#include "graphics/geometry.h"
#include "skin/container.h"
#include "skin/control.h"
#include "window/key_code.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia {

class RenderSurface;

// A control that carries a whole small form of the skin, named by its "FormTemplate": the
// embedded container lies on the panel's own rectangle and gets everything the panel gets,
// while the events of the controls inside travel up through the panel to its own container.
// The panel draws nothing of its own.
class TemplatePanel : public Control {
public:
    TemplatePanel(Container& container, std::u16string name, SkinMode mode);

    // A control inside asked for the focus: the panel takes it in its own container too.
    void on_focus_request() override;

    void on_focus_gained() override;
    void on_focus_lost(Control* new_focus) override;
    void on_visibility_changed(bool visible) override;
    std::int32_t tag_at(Point point) const override;
    void on_enabled_changed(bool enabled) override;
    void animate(double seconds) override;
    bool is_moving() const override;
    void paint(RenderSurface& into, Point at) override;
    // What its controls add while it stays where it was; the whole frame when it comes, goes or
    // moves, as the controls inside need not keep to the panel's rectangle.
    void add_damage(Damage& damage, Rect now) override;
    // Only over one of the visible controls inside: a tap on an empty part of the panel reaches
    // whatever lies below it.
    bool hit_test(Point point) const override;
    void on_pointer_leave(Control* new_hover) override;
    void on_pointer_move(const PointerEvent& event) override;
    void on_pointer_down(const PointerEvent& event) override;
    void on_pointer_up(const PointerEvent& event) override;
    void on_pointer_other(const PointerEvent& event) override;
    bool on_char(std::u16string_view text) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void on_layout_changed(Point position, Point size) override;
    Point design_size() const override;
    void reload_skin() override;

    // Forms build the controls they want inside the panel in this container.
    Container& get_content() { return m_content; }

private:
    std::u16string form_template() const { return get_string(u"FormTemplate", u""); }

    Container m_content;
};

} // namespace pelicardia
