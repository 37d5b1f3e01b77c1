#pragma once

#include "controls/button.h"
#include "controls/list_control.h"
#include "controls/template_panel.h"
#include "graphics/font.h"
#include "graphics/geometry.h"
#include "skin/control.h"
#include "skin/form_listener.h"
#include "skin/menu_item.h"
#include "window/key_code.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {

class Container;
class RenderSurface;

// The list that shows one level of a menu: one text per row, drawn inside the row's borders,
// and a check mark at the end of a checked row.
class MenuList : public ListControl {
public:
    MenuList(Container& container, std::u16string name, SkinMode mode);

    void reload_skin() override;
    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool selected, bool highlighted) override;
    std::int32_t item_count() const override;

    // The rows show them from the next rendering on; invalidate_rows renders them again.
    void clear_texts() {
        m_texts.clear();
        m_checked.clear();
    }
    void add_text(std::u16string text, bool checked = false) {
        m_texts.push_back(std::move(text));
        m_checked.push_back(checked);
    }
    const std::vector<std::u16string>& texts() const { return m_texts; }

private:
    void read_properties();

    Point m_border_min;
    Point m_border_max;
    HAlignment m_h_align = HAlignment::LEFT;
    std::vector<std::u16string> m_texts;
    std::vector<bool> m_checked;
};

// The panel of the menu: a list of one level of the item tree that rises from the bottom of the
// menu area, and above it one back button ("btnCombo") per submenu opened, outermost on top,
// falling into place. Choosing a command raises on_menu_command with its id. While the menu is
// open a scrim darkens what lies behind it, and the panel takes every tap on it: one outside
// the rows and back buttons does nothing but raise on_menu_command with dismiss_command.
class MenuPanel : public TemplatePanel {
public:
    MenuPanel(Container& container, std::u16string name, SkinMode mode);

    static constexpr std::u16string_view dismiss_command = u"";

    void paint(RenderSurface& into, Point at) override;
    bool hit_test(Point point) const override;
    void on_pointer_down(const PointerEvent& event) override;
    void on_pointer_up(const PointerEvent& event) override;

    // Only the list's activations count; a back button's click goes back to its level, other
    // clicks travel on.
    void on_control_click(Control& sender, const ClickEvent& event) override;
    void on_item_activated(Control& sender, const ItemEvent& event) override;

    void animate(double seconds) override;
    bool is_moving() const override;
    // Backspace, Left and Escape go back one level, and are used up at the root too.
    bool on_key_down(KeyCode key) override;

    // The owner fills it before opening and empties it after closing.
    MenuItem& root_item() { return m_root; }
    // Nothing while the menu is open.
    void open_menu();
    void close_menu();
    // The height from the panel's top that the menu may take.
    void set_menu_height(double height) { m_menu_height = height; }

    MenuList& list() { return m_list; }
    const MenuItem* current_item() const { return m_current; }
    std::int32_t depth() const { return static_cast<std::int32_t>(m_back_buttons.size()); }
    const Button& back_button(std::int32_t depth) const;
    double list_height() const { return m_list_height; }

private:
    void show_level(const MenuItem& item);
    void open_submenu(std::int32_t index, const MenuItem& child);
    // Keeps the first depth back buttons, destroying the others newest first.
    void drop_back_buttons(std::size_t depth);
    void place_back_buttons(double seconds, std::int32_t item_height);
    // Where the list's height and each back button's top are heading.
    double list_height_goal() const;
    double back_button_goal(std::size_t index) const;

    MenuItem m_root;
    MenuList m_list;
    double m_menu_height = 0.0;
    const MenuItem* m_current = nullptr;
    std::vector<std::unique_ptr<Button>> m_back_buttons;
    std::vector<const MenuItem*> m_levels;
    std::vector<double> m_button_y;
    double m_fall_speed = 0.0;
    double m_list_height = 0.0;
    bool m_outside_press = false;
};

} // namespace pelicardia
