#include "controls/list_control.h"

#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/row_ops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <utility>

namespace pelicardia {

namespace {

// What a new press or a new key press starts its clock at, so that "running" is "above 0".
constexpr double just_started = 0.0001;
// How long a press rests before the item under it lights up.
constexpr double tap_delay = 0.05;
// Pointer movement, summed over both axes, that turns a press into a drag.
constexpr std::int32_t tap_slop = 10;
constexpr std::size_t kept_samples = 10;
// Samples older than this before the release play no part in a flick.
constexpr std::uint32_t flick_window_ms = 250;
// A press this close to the right edge is on the letter bar.
constexpr std::int32_t letter_bar_reach = 40;
constexpr double spring_stiffness = 50.0;
constexpr double dead_zone = 10.0;
constexpr double friction_constant = 9.0;
constexpr double friction_per_speed = 2.0;
// A held Up or Down moves the cursor one row at once, then, after the delay, one row per
// interval; the cursor glides to a row a little faster than the interval.
constexpr double repeat_delay = 0.4;
constexpr double repeat_interval = 0.1;
constexpr double cursor_rows_per_second = 12.0;
constexpr std::uint32_t cursor_weight = 128;
constexpr std::uint32_t bar_weight = 64;

std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(value);
}

// Moves value towards goal by step, never beyond it; true when it arrived (also when it was
// there already).
bool move_towards(double& value, double goal, double step) {
    const bool below = value < goal;
    value = below ? value + step : value - step;
    if (value == goal || below != (value < goal)) {
        value = goal;
        return true;
    }
    return false;
}

} // namespace

ListControl::ListControl(Container& container, std::u16string name, SkinMode mode, bool keypad)
    : Control(container, std::move(name), mode), m_keypad(keypad) {
    read_properties();
}

ListControl::~ListControl() = default;

void ListControl::on_visibility_changed(bool visible) {
    if (visible) {
        if (m_keypad && m_selection >= 0) {
            m_cursor_pos = item_top(m_selection);
        }
        m_velocity = 0.0;
        render_decor();
        return;
    }
    m_rows.clear();
    m_ahead = 0;
    m_bar_surface.recreate({0, 0});
    m_prompt_surface.recreate({0, 0});
    if (m_keypad) {
        m_cursor_surface.recreate({0, 0});
    }
}

void ListControl::animate(double seconds) {
    if (m_keypad) {
        animate_keypad(seconds);
    } else {
        animate_touch(seconds);
    }
}

bool ListControl::is_moving() const {
    if (Control::is_moving()) {
        return true;
    }
    if (m_keypad) {
        if (!is_visible() || size().y == 0) {
            return false;
        }
        const double centre = follow_line();
        return m_held_direction != 0 || m_cursor_target != m_highlight ||
               (m_velocity > 0.0 && m_cursor_pos > m_scroll + centre) ||
               (m_velocity < 0.0 && m_cursor_pos < m_scroll + centre);
    }
    if (m_press_time > 0.0 || m_velocity != 0.0) {
        return true;
    }
    if (content_height() <= size().y) {
        return m_scroll != 0.0;
    }
    return !m_dragging && (m_scroll < 0.0 || m_scroll > max_scroll());
}

void ListControl::paint(RenderSurface& into, Point at) {
    update_row_cache();
    const Point list = size();
    // Within the clip it is painted in, which may be only a part of the frame.
    const Rect outer = into.clip();
    const Point from = {std::max(at.x, outer.left), std::max(at.y, outer.top)};
    const Point to = {std::min(at.x + list.x, outer.right), std::min(at.y + list.y, outer.bottom)};
    const ClipScope clip(into, from, to - from);
    std::int32_t y = at.y + item_top(m_first_cached) - truncated(m_scroll);
    std::int32_t item = m_first_cached;
    for (const CachedRow& row : m_rows) {
        if (y >= at.y + list.y) {
            break;
        }
        const std::int32_t height = item_height(item++);
        if (!row.dirty && y + height > at.y) {
            draw(*row.surface, into, {at.x, y}, CopyOp());
        }
        y += height;
    }
    // The cursor shows where the keys go: not while another control of the form has them.
    if (m_keypad && holds_focus()) {
        fit_cursor();
        const Point cursor = {at.x + list.x - m_cursor_surface.size().x,
                              at.y + truncated(std::ceil(m_cursor_pos - m_scroll))};
        draw(m_cursor_surface, into, cursor, KeyedBlendOp(cursor_weight));
    }
    const std::int32_t bar_x = at.x + list.x - m_bar_surface.size().x - m_alpha_cell_border;
    m_alpha_cell.picture.draw(into, {bar_x, at.y}, {m_bar_surface.size().x, m_alpha_cell_vborder});
    draw(m_bar_surface, into, {bar_x, at.y + m_alpha_cell_vborder}, KeyedBlendOp(bar_weight));
    if (m_bar_active) {
        // Centred by the list's size but placed in the target's own coordinates.
        const Point prompt = m_prompt_surface.size();
        draw(m_prompt_surface, into, {(list.x - prompt.x) / 2, (list.y - prompt.y) / 2},
             KeyedBlendOp(bar_weight));
    }
}

void ListControl::add_damage(Damage& damage, Rect now) {
    add_own_damage(damage, now, true);
}

Rect ListControl::covered(Rect now) const {
    const bool filled =
        m_scroll >= 0.0 && static_cast<double>(content_height()) - m_scroll >= size().y;
    return filled ? now : Rect{};
}

void ListControl::on_pointer_move(const PointerEvent& event) {
    if (m_bar_active) {
        follow_bar(event.y - position().y);
        return;
    }
    if (m_press_time > 0.0 && m_moved_x + m_moved_y > tap_slop) {
        clear_highlight();
        m_press_time = 0.0;
    }
    if (m_samples.empty()) {
        return;
    }
    if (m_dragging && content_height() > size().y) {
        m_scroll += m_samples.back().y - event.y;
    }
    const PointerEvent& newest = m_samples.back();
    if (event.x != newest.x || event.y != newest.y) {
        m_moved_x += std::abs(event.x - newest.x);
        m_moved_y += std::abs(event.y - newest.y);
        add_sample(event);
    }
}

void ListControl::on_pointer_down(const PointerEvent& event) {
    if (on_letter_bar(event.x)) {
        m_bar_active = true;
        m_velocity = 0.0;
        follow_bar(event.y - position().y);
        return;
    }
    // A row that keys lit up goes dark, so that the press lights its own.
    if (!m_keypad) {
        clear_highlight();
    }
    m_samples.clear();
    add_sample(event);
    // A press on a moving list only stops it; it never becomes a tap.
    if (m_velocity == 0.0) {
        m_press_time = just_started;
    }
    m_moved_x = 0;
    m_moved_y = 0;
    m_dragging = true;
}

void ListControl::on_pointer_up(const PointerEvent& event) {
    m_press_time = 0.0;
    if (m_bar_active) {
        follow_bar(event.y - position().y);
        m_bar_active = false;
        return;
    }
    add_sample(event);
    if (is_item(m_highlight)) {
        m_velocity = 0.0;
        activate(-1, m_highlight, {event.x, event.y});
    } else {
        flick();
    }
    clear_highlight();
    m_samples.clear();
    m_dragging = false;
}

bool ListControl::on_key_down(KeyCode key) {
    if (!m_keypad) {
        return on_desktop_key(key);
    }
    switch (key) {
    case KeyCode::Up:
    case KeyCode::Down:
        m_held_direction = key == KeyCode::Up ? -1 : 1;
        m_held_seconds = 0.0;
        m_held_steps = 0;
        return true;
    case KeyCode::Enter:
        m_held_direction = 0;
        // The row the cursor is on its way to.
        if (m_cursor_target != m_highlight && is_item(m_cursor_target)) {
            m_highlight = m_cursor_target;
            m_cursor_pos = item_top(m_highlight);
        }
        activate(0, m_highlight, {0, 0});
        return true;
    default:
        return false;
    }
}

bool ListControl::on_key_up(KeyCode key) {
    if (!m_keypad) {
        return key == KeyCode::Up || key == KeyCode::Down;
    }
    switch (key) {
    case KeyCode::Up:
    case KeyCode::Down:
        if (m_held_direction == (key == KeyCode::Up ? -1 : 1)) {
            m_held_direction = 0;
        }
        return true;
    default:
        return false;
    }
}

void ListControl::on_layout_changed(Point /*position*/, Point /*size*/) {
    render_decor();
}

void ListControl::reload_skin() {
    Control::reload_skin();
    read_properties();
}

void ListControl::set_visible(bool visible) {
    if (!visible) {
        m_held_direction = 0;
    }
    Control::set_visible(visible);
}

std::u16string ListControl::cell_text(std::int32_t /*cell*/) const {
    return {};
}

std::int32_t ListControl::find_cell(std::u16string_view /*text*/) const {
    return 0;
}

std::int32_t ListControl::cell_count() const {
    if (m_alpha_cell_height == 0) {
        return 0;
    }
    return (size().y - m_alpha_cell_vborder) / m_alpha_cell_height;
}

void ListControl::set_selection(std::int32_t index) {
    if (index == m_selection) {
        return;
    }
    invalidate_row(m_selection);
    invalidate_row(index);
    if (index >= 0) {
        m_highlight = index;
        m_cursor_target = index;
    }
    m_selection = index;
    on_selection_changed(*this);
}

void ListControl::set_cursor(std::int32_t index) {
    if (!m_keypad) {
        return;
    }
    m_highlight = index;
    m_cursor_target = index;
    m_cursor_pos = item_top(index);
}

void ListControl::scroll_to_top() {
    set_scroll(0.0);
}

void ListControl::set_scroll(double scroll) {
    m_scroll = scroll;
    m_cached_scroll = scroll;
    m_ahead = 0;
    m_velocity = 0.0;
    m_held_direction = 0;
}

void ListControl::set_item_heights(const std::vector<std::int32_t>& heights) {
    m_tops.clear();
    if (std::all_of(heights.begin(), heights.end(),
                    [this](std::int32_t height) { return height == m_item_height; })) {
        return;
    }
    m_tops.reserve(heights.size() + 1);
    m_tops.push_back(0);
    for (const std::int32_t height : heights) {
        // A row needs a height: the row arithmetic divides by it.
        m_tops.push_back(m_tops.back() + std::max(1, height));
    }
}

std::int32_t ListControl::item_top(std::int32_t index) const {
    const auto measured = static_cast<std::int32_t>(m_tops.size()) - 1;
    if (index <= 0 || measured <= 0) {
        return index * m_item_height;
    }
    if (index <= measured) {
        return m_tops[static_cast<std::size_t>(index)];
    }
    return m_tops.back() + (index - measured) * m_item_height;
}

std::int32_t ListControl::item_height(std::int32_t index) const {
    if (0 <= index && index + 1 < static_cast<std::int32_t>(m_tops.size())) {
        const auto at = static_cast<std::size_t>(index);
        return m_tops[at + 1] - m_tops[at];
    }
    return m_item_height;
}

// Above the first row, and past the rows given heights, every row is the skin's height; the
// division truncates towards zero there, as a press just above the first row counts as on it.
std::int32_t ListControl::item_at(double y) const {
    if (m_tops.empty() || y < 0.0) {
        return truncated(y / m_item_height);
    }
    if (y >= m_tops.back()) {
        return static_cast<std::int32_t>(m_tops.size()) - 1 +
               truncated((y - m_tops.back()) / m_item_height);
    }
    return static_cast<std::int32_t>(std::upper_bound(m_tops.begin(), m_tops.end(), y) -
                                     m_tops.begin()) -
           1;
}

void ListControl::set_letter_bar_hidden(bool hidden) {
    if (hidden == m_bar_hidden) {
        return;
    }
    m_bar_hidden = hidden;
    m_bar_active = false;
    invalidate_rows();
    render_decor();
}

void ListControl::render_decor() {
    if (m_keypad) {
        render_cursor();
    }
    if (m_alpha_cell_height != 0) {
        render_bar();
    }
    const Point prompt = m_prompt.picture.natural_size();
    if (m_prompt_surface.size() != prompt) {
        m_prompt_surface.recreate(prompt);
    }
}

void ListControl::invalidate_rows() {
    for (CachedRow& row : m_rows) {
        row.dirty = true;
    }
}

void ListControl::invalidate_row(std::int32_t index) {
    const std::int32_t row = index - m_first_cached;
    if (0 <= row && row < static_cast<std::int32_t>(m_rows.size())) {
        m_rows[static_cast<std::size_t>(row)].dirty = true;
    }
}

void ListControl::invalidate_rows_showing(const std::function<bool(std::int32_t index)>& shows) {
    const std::int32_t count = item_count();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const std::int32_t item = m_first_cached + static_cast<std::int32_t>(row);
        if (0 <= item && item < count && shows(item)) {
            m_rows[row].dirty = true;
        }
    }
}

const Appearance& ListControl::row_appearance(std::int32_t index, bool highlighted) const {
    if (highlighted && !m_keypad) {
        return m_item_highlight;
    }
    return index % 2 == 0 ? m_item_normal : m_item_normal_odd;
}

void ListControl::read_properties() {
    invalidate_rows();
    // A row needs a height: the row arithmetic divides by it.
    m_item_height = std::max(1, get_scaled_int(u"ItemHeight", 40));
    m_alpha_cell_border = get_scaled_int(u"AlphaCellBorder", 0);
    m_alpha_cell_vborder = get_scaled_int(u"AlphaCellVBorder", 0);
    m_alpha_cell_height = get_scaled_int(u"AlphaCellHeight", 0);
    m_cursor_picture = get_picture(u"ItemHighlightSmartphone", PictureRef());
    m_item_normal = read_appearance(*this, u"ItemNormal");
    m_item_normal_odd = read_appearance(*this, u"ItemNormalOdd", m_item_normal);
    m_item_highlight = read_appearance(*this, u"ItemHighlight", m_item_normal);
    m_alpha_cell = read_appearance(*this, u"AlphaCell");
    m_prompt = read_appearance(*this, u"Prompt");
    render_decor();
}

void ListControl::update_row_cache() {
    const std::int32_t shown = item_at(m_scroll);
    const std::int32_t shown_rows = std::max(0, rows_to_cache(shown));
    // The way the list last moved; a jump to a place is no way.
    if (m_scroll != m_cached_scroll) {
        m_ahead = m_scroll > m_cached_scroll ? 1 : -1;
        m_cached_scroll = m_scroll;
    }
    const std::int32_t count = item_count();
    std::int32_t first = shown;
    std::int32_t rows = shown_rows;
    // At rest the window also holds the rows below, unrendered, so that the first scroll finds
    // them made: made during it, their memory would be touched for the first time in its frames.
    if (m_ahead >= 0) {
        rows += std::clamp(count - (shown + shown_rows), 0, rows_ahead());
    } else {
        const std::int32_t before = std::clamp(shown, 0, rows_ahead());
        first -= before;
        rows += before;
    }
    m_rows.resize(static_cast<std::size_t>(rows));
    move_cache_window(first);
    for (std::int32_t item = std::max(first, 0); item < std::min(first + rows, count); ++item) {
        CachedRow& row = m_rows[static_cast<std::size_t>(item - first)];
        if (row.surface->recreate({size().x, item_height(item)})) {
            row.dirty = true;
        }
    }
    const auto render = [&](std::int32_t item) {
        CachedRow& row = m_rows[static_cast<std::size_t>(item - m_first_cached)];
        // Scrolled past the top, the window starts before the first item. A row without an
        // item is never drawn, whatever it showed before the list got shorter.
        if (item < 0 || item >= count) {
            row.dirty = true;
            return false;
        }
        if (!row.dirty) {
            return false;
        }
        row.dirty = false;
        render_item(item, *row.surface, {0, 0}, row.surface->size(), item == m_selection,
                    item == m_highlight);
        return true;
    };
    std::int32_t rendered = 0;
    for (std::int32_t item = shown; item < shown + shown_rows; ++item) {
        rendered += render(item) ? 1 : 0;
    }
    // The rows the list moves towards, nearest first, as far as this frame's share allows, so
    // that a fast scroll finds most of its rows ready and no frame renders a screenful.
    const std::int32_t last = m_first_cached + rows;
    for (std::int32_t item = m_ahead > 0 ? shown + shown_rows : shown - 1;
         m_ahead != 0 && rendered < rows_ahead_per_frame() && m_first_cached <= item && item < last;
         item += m_ahead) {
        rendered += render(item) ? 1 : 0;
    }
}

std::int32_t ListControl::rows_ahead() const {
    return size().y / m_item_height + 1;
}

std::int32_t ListControl::rows_ahead_per_frame() const {
    return size().y / (4 * m_item_height) + 1;
}

// Rows whose item leaves the window take the items that enter it.
void ListControl::move_cache_window(std::int32_t first) {
    const std::int64_t shift = static_cast<std::int64_t>(first) - m_first_cached;
    m_first_cached = first;
    const auto count = static_cast<std::int64_t>(m_rows.size());
    if (shift == 0 || count == 0) {
        return;
    }
    if (std::abs(shift) >= count) {
        invalidate_rows();
        return;
    }
    if (shift > 0) {
        std::rotate(m_rows.begin(), m_rows.begin() + shift, m_rows.end());
        std::for_each(m_rows.end() - shift, m_rows.end(), [](CachedRow& row) { row.dirty = true; });
    } else {
        std::rotate(m_rows.begin(), m_rows.end() + shift, m_rows.end());
        std::for_each(m_rows.begin(), m_rows.begin() - shift,
                      [](CachedRow& row) { row.dirty = true; });
    }
}

std::int32_t ListControl::shown_cells() const {
    if (m_alpha_cell_height == 0 || m_bar_hidden) {
        return 0;
    }
    return std::clamp((size().y - m_alpha_cell_vborder) / m_alpha_cell_height, 0, cell_count());
}

// With fewer cells than letters, the cells show the first and the last letter and others
// evenly spread between them, each letter at most once; a cell stands for its letter.
std::int32_t ListControl::letter_of_cell(std::int32_t cell) const {
    const std::int32_t cells = shown_cells();
    if (cells <= 1) {
        return 0;
    }
    const std::int64_t last = cell_count() - 1;
    return static_cast<std::int32_t>((2 * cell * last + cells - 1) / (2 * (cells - 1)));
}

std::u16string ListControl::shown_letter(std::int32_t cell) const {
    return cell_text(letter_of_cell(cell));
}

// Cell k covers the rows from ceil(k * height / cells) on, both when drawn and when hit.
std::int32_t ListControl::cell_top(std::int32_t cell) const {
    const std::int64_t cells = std::max(1, shown_cells());
    const std::int64_t height = size().y - m_alpha_cell_vborder;
    return m_alpha_cell_vborder + static_cast<std::int32_t>((cell * height + cells - 1) / cells);
}

std::int32_t ListControl::cell_at(std::int32_t y) const {
    const std::int32_t cells = shown_cells();
    const std::int64_t height = size().y - m_alpha_cell_vborder;
    if (cells <= 0 || height <= 0) {
        return -1;
    }
    const std::int64_t row = std::max<std::int64_t>(0, y - m_alpha_cell_vborder);
    return static_cast<std::int32_t>(std::min<std::int64_t>(row * cells / height, cells - 1));
}

std::u16string ListControl::cell_text_at(std::int32_t y) const {
    const std::int32_t cell = cell_at(y);
    return cell >= 0 ? shown_letter(cell) : std::u16string();
}

// The list follows the finger along the bar: the first item of the letter under it comes to
// the top, and the prompt shows the letter.
void ListControl::follow_bar(std::int32_t y) {
    render_prompt(y);
    if (cell_at(y) >= 0) {
        m_scroll = std::min(item_top(find_cell(cell_text_at(y))), max_scroll());
    }
}

std::int32_t ListControl::rows_to_cache(std::int32_t first) const {
    if (m_tops.empty()) {
        return (m_item_height + size().y - 1) / m_item_height + 2;
    }
    return item_at(m_scroll + size().y) - first + 2;
}

std::int32_t ListControl::cursor_row() const {
    // No item count here: the constructor renders the cursor before the items exist.
    return m_cursor_target >= 0 ? m_cursor_target : m_highlight;
}

void ListControl::fit_cursor() {
    if (m_cursor_surface.size().y != item_height(cursor_row())) {
        render_cursor();
    }
}

// The cursor's top stays at the list's middle; the rest of a taller row comes into view below
// it, as much of it as the list has room for with the row's top still shown.
double ListControl::follow_line() const {
    const std::int32_t centre = size().y / 2;
    const std::int32_t height = item_height(cursor_row());
    const std::int32_t beyond = std::min(height - m_item_height, height - (size().y - centre));
    return centre - std::clamp(beyond, 0, centre);
}

void ListControl::render_cursor() {
    const Point row_size = {size().x, item_height(cursor_row())};
    m_cursor_surface.recreate(row_size);
    m_cursor_picture.draw(m_cursor_surface, {0, 0}, row_size);
}

void ListControl::render_bar() {
    const std::int32_t height = size().y - m_alpha_cell_vborder;
    const std::int32_t width = m_alpha_cell.picture.natural_size().x;
    const std::int32_t cells = shown_cells();
    if (cells <= 0) {
        // No letters: no stale ones either.
        m_bar_surface.recreate({0, 0});
        return;
    }
    m_bar_surface.recreate({width, height});
    // Pixel 0 is neither the key nor opaque: the bar darkens what lies under it.
    fill_rect(m_bar_surface, {0, 0}, {width, height}, Color{0, 0, 0, 255});
    m_alpha_cell.picture.draw(m_bar_surface, {0, 0}, {width, height});
    for (std::int32_t k = 0; k < cells; ++k) {
        // The bar's surface starts below the cap.
        const std::int32_t top = cell_top(k) - m_alpha_cell_vborder;
        m_alpha_cell.font->draw_text(m_bar_surface, m_alpha_cell.color, shown_letter(k), {0, top},
                                     {width, cell_top(k + 1) - cell_top(k)}, HAlignment::CENTER,
                                     VAlignment::VCENTER);
    }
}

void ListControl::render_prompt(std::int32_t y) {
    const Point prompt = m_prompt_surface.size();
    m_prompt.picture.draw(m_prompt_surface, {0, 0}, prompt);
    m_prompt.font->draw_text(m_prompt_surface, m_prompt.color, cell_text_at(y), {0, 0}, prompt,
                             HAlignment::CENTER, VAlignment::VCENTER);
}

bool ListControl::on_letter_bar(std::int32_t x) const {
    return m_alpha_cell_height != 0 && !m_bar_hidden &&
           position().x + size().x - x < letter_bar_reach;
}

void ListControl::add_sample(const PointerEvent& event) {
    m_samples.push_back(event);
    if (m_samples.size() > kept_samples) {
        m_samples.pop_front();
    }
}

void ListControl::flick() {
    const auto age = [this] { return m_samples.back().time - m_samples.front().time; };
    while (age() > flick_window_ms) {
        m_samples.pop_front();
    }
    const auto span = static_cast<std::int32_t>(age());
    const std::int32_t milliseconds = span < 1 ? 100 : span;
    m_velocity = (m_samples.front().y - m_samples.back().y) * 1000 / milliseconds;
}

bool ListControl::on_desktop_key(KeyCode key) {
    switch (key) {
    case KeyCode::Up:
    case KeyCode::Down: {
        if (item_count() == 0) {
            return true;
        }
        const std::int32_t next =
            std::clamp(m_highlight + (key == KeyCode::Up ? -1 : 1), 0, item_count() - 1);
        invalidate_row(m_highlight);
        m_highlight = next;
        invalidate_row(next);
        m_velocity = 0.0;
        scroll_into_view(next);
        return true;
    }
    case KeyCode::Enter:
        if (is_item(m_highlight)) {
            activate(0, m_highlight, {0, 0});
        }
        return true;
    default:
        return false;
    }
}

// A row taller than the list shows from its top.
void ListControl::scroll_into_view(std::int32_t index) {
    const double top = item_top(index);
    const double bottom = top + item_height(index);
    if (top < m_scroll) {
        m_scroll = top;
    } else if (bottom > m_scroll + size().y) {
        m_scroll = std::min(top, bottom - size().y);
    }
}

void ListControl::clear_highlight() {
    invalidate_row(m_highlight);
    m_highlight = -1;
}

void ListControl::animate_touch(double seconds) {
    if (m_press_time > 0.0) {
        m_press_time += seconds;
        if (m_press_time > tap_delay && m_highlight == -1 && m_moved_x + m_moved_y < tap_slop) {
            const std::int32_t index =
                item_at(m_samples.front().y + truncated(m_scroll) - position().y);
            if (!is_item(index)) {
                m_highlight = -1;
                return;
            }
            m_highlight = index;
            invalidate_row(index);
        }
    }
    if (content_height() <= size().y) {
        m_scroll = 0.0;
        m_velocity = 0.0;
        return;
    }
    spring_and_dead_zone(seconds);
    m_scroll += m_velocity * seconds;
    if (m_dragging) {
        m_velocity = 0.0;
    }
    if (m_velocity < 0.0) {
        m_velocity = std::min(
            0.0, m_velocity + (friction_constant - friction_per_speed * m_velocity) * seconds);
    } else if (m_velocity > 0.0) {
        m_velocity = std::max(
            0.0, m_velocity - (friction_per_speed * m_velocity + friction_constant) * seconds);
    }
}

// Pulled past an end and let go, the list springs back and stops exactly at the end.
void ListControl::spring_and_dead_zone(double seconds) {
    const double end = max_scroll();
    if (m_scroll < 0.0 && !m_dragging) {
        m_velocity -= m_scroll * seconds * spring_stiffness;
        if (m_scroll + m_velocity * seconds >= 0.0) {
            m_scroll = 0.0;
            m_velocity = 0.0;
        }
    } else if (m_scroll > end && !m_dragging) {
        m_velocity -= (m_scroll - end) * seconds * spring_stiffness;
        if (m_scroll + m_velocity * seconds <= end) {
            m_scroll = end;
            m_velocity = 0.0;
        }
    } else if (-dead_zone <= m_velocity && m_velocity <= dead_zone) {
        m_velocity = 0.0;
    }
}

void ListControl::animate_keypad(double seconds) {
    if (!is_visible() || size().y == 0) {
        return;
    }
    if (m_held_direction != 0) {
        // The first step comes with the first frame, so a key let go before any frame moves
        // nothing.
        while (m_held_seconds >=
               (m_held_steps == 0 ? 0.0 : repeat_delay + (m_held_steps - 1) * repeat_interval)) {
            ++m_held_steps;
            step_cursor(m_held_direction);
        }
        m_held_seconds += seconds;
    }
    double step = m_velocity * seconds;
    if (m_cursor_target != m_highlight) {
        move_cursor(step);
    }
    // The view follows so that the cursor stays centred once it has got there; it may scroll
    // past the ends to keep the first and last rows centred too.
    const double centre = follow_line();
    if (m_velocity > 0.0 && m_cursor_pos > m_scroll + centre) {
        move_towards(m_scroll, m_cursor_pos - centre, step);
    }
    if (m_velocity < 0.0 && m_cursor_pos < m_scroll + centre) {
        move_towards(m_scroll, m_cursor_pos - centre, -step);
    }
}

void ListControl::step_cursor(std::int32_t direction) {
    const std::int32_t from = is_item(m_cursor_target) ? m_cursor_target : m_highlight;
    const std::int32_t to = std::clamp(from + direction, 0, std::max(item_count() - 1, 0));
    if (to == from || !is_item(to)) {
        return;
    }
    m_cursor_target = to;
    // A tall row takes no longer to pass than any other.
    m_velocity = direction * cursor_rows_per_second * std::abs(item_top(to) - item_top(from));
}

void ListControl::move_cursor(double& step) {
    const double before = m_cursor_pos;
    if (!move_towards(m_cursor_pos, item_top(m_cursor_target), std::abs(step))) {
        return;
    }
    step = m_cursor_pos - before;
    m_highlight = m_cursor_target;
}

void ListControl::activate(std::int32_t source, std::int32_t index, Point point) {
    on_item_activated(*this, ItemEvent{source, index, point});
}

} // namespace pelicardia
