/*
 * Shows an item tree one level at a time: open_menu puts the root's texts into the list, and
 * activating a row either descends through open_submenu or raises on_menu_command. Each descent
 * adds a back button, its y and a level, so while the menu is open m_levels holds one entry more
 * than m_back_buttons, and entry n is the level that button n returns to. A change of level only
 * resets the motion; animate then does the placing. A list with texts counts as an open menu. The
 * levels are bare pointers into the tree, which must stay unchanged until close_menu.
 */
#include "controls/menu.h"

#include "controls/appearance.h"
#include "graphics/fill.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "skin/container.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace pelicardia {

namespace {

// The list grows and shrinks at this many pixels per second.
constexpr double list_speed = 500.0;
// The back buttons' falling speed grows by this many pixels per second, each second.
constexpr double fall_acceleration = 2000.0;

constexpr char16_t check_mark[] = u"\u2713";
constexpr std::int32_t check_mark_gap = 8;
// The scrim halves the brightness of what lies behind the open menu.
constexpr int scrim_level = 2;

std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(value);
}

// From value toward goal by at most step, never beyond it.
double approach(double value, double goal, double step) {
    // Landing exactly on the goal matters, because is_moving compares with != and would not settle
    // otherwise. From 95 toward 100 by 8 gives 100, not 103.
    return value < goal ? std::min(goal, value + step) : std::max(goal, value - step);
}

} // namespace

MenuList::MenuList(Container& container, std::u16string name, SkinMode mode)
    : ListControl(container, std::move(name), mode) {
    read_properties();
    render_decor();
}

void MenuList::reload_skin() {
    ListControl::reload_skin();
    read_properties();
}

void MenuList::render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                           bool /*selected*/, bool highlighted) {
    const Appearance& look = row_appearance(index, highlighted);
    look.picture.draw(surface, at, size);
    const Point box_at = at + m_border_min;
    Point box = size - m_border_min - m_border_max;
    if (m_checked[static_cast<std::size_t>(index)]) {
        const std::u16string_view mark = check_mark;
        look.font->draw_text(surface, look.color, mark, box_at, box, HAlignment::RIGHT,
                             VAlignment::VCENTER);
        // The mark takes its room from the text's box: with a box 200 wide and a mark of 12, the
        // text is fitted into 180.
        box.x -= look.font->measure_text(mark).x + check_mark_gap;
    }
    look.font->draw_text_end_ellipsis(surface, look.color, m_texts[static_cast<std::size_t>(index)],
                                      box_at, box, m_h_align, VAlignment::VCENTER);
}

std::int32_t MenuList::item_count() const {
    return static_cast<std::int32_t>(m_texts.size());
}

void MenuList::read_properties() {
    // A name that yields no alignment means LEFT. A skin reload reads all three again, so a
    // property the new skin lacks returns to its default.
    m_h_align = h_alignment_from_name(get_string(u"HAlignment", u"")).value_or(HAlignment::LEFT);
    m_border_min = get_point(u"BorderMin", {0, 0});
    m_border_max = get_point(u"BorderMax", {0, 0});
}

// The list and the later back buttons live in the base's content container, which is built before
// them and destroyed after them.
MenuPanel::MenuPanel(Container& container, std::u16string name, SkinMode mode)
    : TemplatePanel(container, std::move(name), mode), m_root(u"Menu", u""),
      m_list(get_content(), u"Menu", SkinMode::Kind) {
    m_list.take_focus();
}

void MenuPanel::paint(RenderSurface& into, Point at) {
    // The scrim goes down first, so that the rows and back buttons painted after it keep their
    // brightness.
    if (!m_list.texts().empty()) {
        shade_rect(into, at, size(), Color{0, 0, 0, 255}, scrim_level);
    }
    TemplatePanel::paint(into, at);
}

bool MenuPanel::hit_test(Point point) const {
    // The template's test accepts only points over an inner control, so an open menu needs the
    // plain one to receive presses outside its rows.
    return !m_list.texts().empty() ? Control::hit_test(point) : TemplatePanel::hit_test(point);
}

// Where the press began decides the whole gesture: the content gets both press and release or
// neither, and a drag from a row to the outside does not dismiss the menu.
void MenuPanel::on_pointer_down(const PointerEvent& event) {
    m_outside_press = get_content().control_at({event.x, event.y}) == nullptr;
    if (!m_outside_press) {
        TemplatePanel::on_pointer_down(event);
    }
}

void MenuPanel::on_pointer_up(const PointerEvent& event) {
    if (!m_outside_press) {
        TemplatePanel::on_pointer_up(event);
        return;
    }
    m_outside_press = false;
    on_menu_command(dismiss_command);
}

void MenuPanel::on_control_click(Control& sender, const ClickEvent& event) {
    const auto found = std::find_if(
        m_back_buttons.begin(), m_back_buttons.end(),
        [&sender](const std::unique_ptr<Button>& button) { return button.get() == &sender; });
    if (found == m_back_buttons.end()) {
        TemplatePanel::on_control_click(sender, event);
        return;
    }
    const auto depth = static_cast<std::size_t>(found - m_back_buttons.begin());
    // The button that was clicked goes too; nothing of it is touched after its click.
    show_level(*m_levels[depth]);
    drop_back_buttons(depth);
}

void MenuPanel::on_item_activated(Control& sender, const ItemEvent& event) {
    // m_current is null while the menu is closed, so an activation arriving then ends here.
    if (&sender != &m_list || m_current == nullptr) {
        return;
    }
    const VBCollection& items = m_current->items();
    if (event.index < 0 || event.index >= items.count()) {
        return;
    }
    const MenuItem& child = items[event.index];
    if (child.is_submenu()) {
        open_submenu(event.index, child);
        return;
    }
    m_list.set_selection(event.index);
    // A copy: the owner may empty the menu while it handles the command.
    const std::u16string command = child.id();
    on_menu_command(command);
}

void MenuPanel::animate(double seconds) {
    m_fall_speed += seconds * fall_acceleration;
    const std::int32_t item_height = m_list.get_item_height();
    // The list's height is stepped before the buttons are placed, because their goals depend on
    // it. A step of 0.1 seconds adds 200 to the falling speed and at most 50 pixels to the height.
    m_list_height = approach(m_list_height, list_height_goal(), seconds * list_speed);
    place_back_buttons(seconds, item_height);
    m_list.set_placement({0, truncated(m_menu_height - m_list_height)},
                         {size().x, truncated(m_list_height)});
    TemplatePanel::animate(seconds);
}

bool MenuPanel::on_key_down(KeyCode key) {
    if (key != KeyCode::Backspace && key != KeyCode::Left && key != KeyCode::Esc) {
        return TemplatePanel::on_key_down(key);
    }
    if (m_back_buttons.empty()) {
        return true;
    }
    // With two back buttons there are three levels; dropping one button leaves two levels, and the
    // last of these is the parent to show.
    drop_back_buttons(m_back_buttons.size() - 1);
    show_level(*m_levels.back());
    return true;
}

void MenuPanel::open_menu() {
    if (!m_list.texts().empty()) {
        return;
    }
    drop_back_buttons(0);
    // Dropping the buttons can leave one level behind, so the list of levels is emptied before the
    // root becomes entry 0.
    m_levels.clear();
    show_level(m_root);
    m_levels.push_back(&m_root);
    m_list.set_selection(-1);
    m_list.set_cursor(0);
}

// The back buttons vanish at once, but m_list_height is kept: without rows its goal is 0, and
// animate lets the list sink there.
void MenuPanel::close_menu() {
    drop_back_buttons(0);
    m_levels.clear();
    m_list.clear_texts();
    m_list.invalidate_rows();
    // The owner empties the root next; nothing may point into it.
    m_current = nullptr;
}

const Button& MenuPanel::back_button(std::int32_t depth) const {
    return *m_back_buttons[static_cast<std::size_t>(depth)];
}

// Restarts the motion, so each level rises from the bottom with the buttons falling from rest. It
// leaves m_levels alone; the callers keep that in step.
void MenuPanel::show_level(const MenuItem& item) {
    m_current = &item;
    m_list.clear_texts();
    m_list.invalidate_rows();
    m_fall_speed = 0.0;
    m_list_height = 0.0;
    const VBCollection& items = item.items();
    for (std::int32_t index = 0; index < items.count(); ++index) {
        m_list.add_text(items[index].text(), items[index].checked());
    }
}

// The row's top must be worked out before show_level replaces the rows. With the list at 320, the
// content at 0, row 2, rows of 60 and a scroll of 30, it is 410.
void MenuPanel::open_submenu(std::int32_t index, const MenuItem& child) {
    // The tapped row's current top, where the new back button starts falling.
    const double row_top = m_list.position().y - get_content().origin().y +
                           index * m_list.get_item_height() - m_list.get_scroll();
    auto button = std::make_unique<Button>(get_content(), u"btnCombo", SkinMode::Kind);
    button->set_text(child.text());
    m_button_y.push_back(row_top);
    m_back_buttons.push_back(std::move(button));
    show_level(child);
    m_levels.push_back(&child);
    m_list.set_cursor(0);
}

void MenuPanel::drop_back_buttons(std::size_t depth) {
    while (m_back_buttons.size() > depth) {
        m_back_buttons.pop_back();
    }
    m_button_y.resize(std::min(m_button_y.size(), depth));
    // One level more than buttons stays. The min keeps resize from growing an empty list, which
    // would add a null level.
    m_levels.resize(std::min(m_levels.size(), depth + 1));
}

bool MenuPanel::is_moving() const {
    if (m_list_height != list_height_goal() || TemplatePanel::is_moving()) {
        return true;
    }
    for (std::size_t index = 0; index < m_back_buttons.size(); ++index) {
        // Exact comparison works because place_back_buttons stores the goal itself on arrival.
        if (m_button_y[index] != back_button_goal(index)) {
            return true;
        }
    }
    return false;
}

double MenuPanel::list_height_goal() const {
    const std::int32_t item_height = m_list.get_item_height();
    const auto back_buttons = static_cast<std::int32_t>(m_back_buttons.size());
    // With more back buttons than room, the list keeps no height at all.
    const std::int32_t room = std::max(0, truncated(m_menu_height - back_buttons * item_height));
    // A list that does not fit shows whole rows, so that no row is cut at its top; the others
    // scroll in. Room for less than a row is all there is.
    const std::int32_t rows = room / item_height;
    // A menu height of 500 with one back button and rows of 60 leaves 440, so seven rows: ten
    // items get 420, three items 180.
    return std::min(rows > 0 ? rows * item_height : room, m_list.item_count() * item_height);
}

double MenuPanel::back_button_goal(std::size_t index) const {
    // With a menu height of 500, a list of 180 and two buttons of 60, the goals are 200 and 260,
    // and the list starts at 320.
    return m_menu_height - m_list_height -
           static_cast<double>(m_back_buttons.size() - index) * m_list.get_item_height();
}

void MenuPanel::place_back_buttons(double seconds, std::int32_t item_height) {
    const std::size_t count = m_back_buttons.size();
    for (std::size_t index = 0; index < count; ++index) {
        const double goal = back_button_goal(index);
        // The growing list moves the goal up, and min then lifts a resting button with it at once;
        // only the way down takes time.
        m_button_y[index] = std::min(goal, m_button_y[index] + m_fall_speed * seconds);
        m_back_buttons[index]->set_placement({0, truncated(m_button_y[index])},
                                             {size().x, item_height});
    }
}

} // namespace pelicardia
