/*
 * Draws a push button into surfaces of its own and turns pen and Enter input into clicks. Events,
 * new text and skin changes update the fields and call render(), which picks the look for the
 * current state() and draws background, text and key hint; paint() then merely blends the finished
 * surfaces. Pen and key each have their own pressed flag, changed through change_press, and a
 * click comes when the last press ends. m_rendered carries the news of a changed surface to
 * add_damage.
 */
#include "controls/button.h"

#include "graphics/fill.h"
#include "graphics/row_ops.h"
#include "graphics/text.h"
#include "platform/text.h"
#include "runtime/app_instance.h"
#include "skin/container.h"

#include <algorithm>
#include <utility>

namespace pelicardia {

namespace {

// Fills a button surface that has no background picture and a hint that has no text; paint blends
// both surfaces with KeyedBlendOp.
constexpr Color transparent_key_color{255, 0, 255, 255};
constexpr Color black{0, 0, 0, 255};
constexpr std::uint32_t surface_weight = 64;
constexpr std::uint32_t hint_weight = 128;
constexpr char16_t ellipsis_text[] = {horizontal_ellipsis, 0};

constexpr std::size_t index_of(ButtonState state) {
    return static_cast<std::size_t>(state);
}

// Splits a text into lines no wider than width where it can: at spaces and control characters,
// and always at newlines and line markers. A word wider than width is never split.
class LineBreaker {
public:
    // The lines are views into text, so the text must outlive them.
    LineBreaker(std::u16string_view text, const Font& font, std::int32_t width)
        : m_text(text), m_font(&font), m_width(width) {}

    // Call it once, as it moves the lines out. With room for five equal characters, "aa bb cc" is
    // still whole at its second space; at the end it is too wide, so it breaks there into "aa bb"
    // and "cc". An empty text gives one empty line.
    std::vector<std::u16string_view> lines() {
        std::size_t i = 0;
        while (i < m_text.size()) {
            const char16_t c = m_text[i];
            if (c <= u' ') {
                // The check must come before this space becomes the last break, or a line already
                // too wide would be cut here instead of at the space before.
                check(i, false);
                m_last_break = i;
            }
            if (c == u'\n') {
                check(i, true);
            } else if (m_text.substr(i, line_marker.size()) == line_marker) {
                // Like a newline: a line that has grown too wide breaks first, so that no
                // part of it is lost.
                check(i, false);
                check(i, true);
                i += line_marker.size();
                // check starts the next line one character after the break, which suits a newline;
                // here the start is set again, past the whole marker.
                m_start = m_last_break = i;
            }
            ++i;
        }
        // The first check breaks a last line that is too wide, the second emits what is left.
        check(m_text.size(), false);
        check(m_text.size(), true);
        return std::move(m_lines);
    }

private:
    // Ends the line at the last break if the text up to i is too wide, else at i if forced. When
    // m_last_break equals m_start the line has no break yet, so a long word stays whole. The
    // character at the break belongs to neither line.
    void check(std::size_t i, bool forced) {
        if (m_font->measure_text(m_text.substr(m_start, i - m_start)).x > m_width &&
            m_last_break != m_start) {
            emit(m_last_break);
            m_start = m_last_break = m_last_break + 1;
        } else if (forced) {
            emit(i);
            m_start = m_last_break = i + 1;
        }
    }

    void emit(std::size_t end) { m_lines.push_back(m_text.substr(m_start, end - m_start)); }

    std::u16string_view m_text;
    const Font* m_font;
    std::int32_t m_width;
    std::size_t m_start = 0;
    std::size_t m_last_break = 0;
    std::vector<std::u16string_view> m_lines;
};

} // namespace

// The range test relies on the enumerators from Digit0 to Pound being consecutive. A key without a
// hint text gives an empty string, which render_hint handles on its own.
std::u16string key_hint_text(KeyCode key) {
    if (key >= KeyCode::Digit0 && key <= KeyCode::Pound) {
        return platform::utf8_to_utf16(key_code_name(key));
    }
    switch (key) {
    case KeyCode::SoftLeft:
        return u"L";
    case KeyCode::SoftRight:
        return u"R";
    case KeyCode::Backspace:
        return u"C";
    default:
        return {};
    }
}

Button::Button(Container& owner, std::u16string name, SkinMode mode)
    : Control(owner, std::move(name), mode) {
    load_properties();
    set_focusable(false);
}

// The key press ends without a click, since the release of Enter may go to another control. A pen
// press is left as it is.
void Button::on_focus_lost(Control* /*new_focus*/) {
    const bool was = is_pressed();
    m_key_pressed = false;
    if (is_pressed() != was) {
        notify_state_changed();
    }
}

void Button::on_visibility_changed(bool visible) {
    m_rendered = true;
    if (visible) {
        render();
        return;
    }
    // A hidden button gives up its pixels; showing it renders them anew.
    m_surface.recreate({0, 0});
    if (static_capability_is_smartphone()) {
        m_hint_surface.recreate({0, 0});
    }
}

void Button::on_enabled_changed(bool /*enabled*/) {
    render();
}

void Button::paint(RenderSurface& into, Point at) {
    draw(m_surface, into, at, KeyedBlendOp(surface_weight));
    if (static_capability_is_smartphone()) {
        draw(m_hint_surface, into, at + m_hint_position, KeyedBlendOp(hint_weight));
    }
}

// The damage covers what paint draws, and the hint may reach beyond the button. A 50 by 20 surface
// at (10, 10) with a 20 by 10 hint at offset (40, 15) gives the rectangle from (10, 10) to (70,
// 35). Clearing m_rendered here reports each rendering once.
void Button::add_damage(Damage& damage, Rect now) {
    Rect drawn;
    const auto cover = [&](Point at, Point size) {
        if (size.x > 0 && size.y > 0) {
            drawn = drawn.empty() ? Rect{at.x, at.y, at.x + size.x, at.y + size.y}
                                  : Rect{std::min(drawn.left, at.x), std::min(drawn.top, at.y),
                                         std::max(drawn.right, at.x + size.x),
                                         std::max(drawn.bottom, at.y + size.y)};
        }
    };
    if (!now.empty()) {
        cover(now.top_left(), m_surface.size());
        if (static_capability_is_smartphone()) {
            cover(now.top_left() + m_hint_position, m_hint_surface.size());
        }
    }
    add_own_damage(damage, drawn, std::exchange(m_rendered, false));
}

void Button::on_pointer_down(const PointerEvent& event) {
    if (event.button == 0) {
        change_press(m_pen_pressed, true);
    }
}

void Button::on_pointer_up(const PointerEvent& event) {
    if (event.button != 0) {
        return;
    }
    // The press ends before the click, so click listeners find the button released. Letting go
    // outside the button, or while Enter still holds it down, gives no click.
    const bool was = change_press(m_pen_pressed, false);
    if (was && !is_pressed() && hit_test({event.x, event.y}) && is_enabled()) {
        click({static_cast<std::uint8_t>(event.flags), event.x, event.y});
    }
}

// A repeated key-down does no harm: the pressed state does not change, so no second notice goes
// out.
bool Button::on_key_down(KeyCode key) {
    if (key != KeyCode::Enter) {
        return false;
    }
    change_press(m_key_pressed, true);
    return true;
}

bool Button::on_key_up(KeyCode key) {
    if (key != KeyCode::Enter) {
        return false;
    }
    const bool was = change_press(m_key_pressed, false);
    if (was && !is_pressed() && is_enabled()) {
        // A key has no place of its own, so the click reports the middle of the button: at (10,
        // 20) with size 40 by 30 that is (30, 35).
        click({0, position().x + size().x / 2, position().y + size().y / 2});
    }
    return true;
}

void Button::on_layout_changed(Point /*position*/, Point /*size*/) {
    render();
}

void Button::reload_skin() {
    // The base class goes first, so that the properties are read after its reload.
    Control::reload_skin();
    load_properties();
}

void Button::set_text(std::u16string text) {
    if (text == m_text) {
        return;
    }
    m_text = std::move(text);
    render();
}

void Button::click(const ClickEvent& event) {
    on_control_click(*this, event);
}

void Button::notify_state_changed() {
    on_control_state_changed(*this);
}

// The order of the tests is the precedence: disabled hides a press, and a press hides hover and
// focus.
ButtonState Button::state() const {
    if (!is_enabled()) {
        return ButtonState::Disabled;
    }
    if (is_pressed()) {
        return ButtonState::Pressed;
    }
    const bool focused = container().is_focused(*this);
    if (container().hover_control() == this) {
        return focused ? ButtonState::HighlightedFocus : ButtonState::Highlighted;
    }
    return focused ? ButtonState::NormalFocus : ButtonState::Normal;
}

// Follows the layout of a single line and takes no account of wrapping. With a left border of 5, a
// box 100 wide, centred text 40 wide and 10 before the cursor, left is 5 + 10 + 30 = 45. The
// height is that of a space, so an empty text has a cursor too.
TextCursorPlace Button::text_cursor(std::size_t length) const {
    const Font& font = *appearances()[index_of(state())].font;
    const Point box = size() - m_border_min - m_border_max;
    const std::u16string_view text = m_text;
    const std::int32_t width = font.measure_text(text).x;
    const std::int32_t height = font.measure_text(u" ").y;
    std::int32_t left = m_border_min.x + font.measure_text(text.substr(0, length)).x;
    if (m_h_align == HAlignment::CENTER) {
        left += (box.x - width) / 2;
    } else if (m_h_align == HAlignment::RIGHT) {
        left += box.x - width;
    }
    std::int32_t top = m_border_min.y;
    if (m_v_align == VAlignment::VCENTER) {
        top += (box.y - height) / 2;
    } else if (m_v_align == VAlignment::BOTTOM) {
        top += box.y - height;
    }
    return {{left, top}, height};
}

void Button::render() {
    // Set before the test for visibility, so that a change to a hidden button is reported as well.
    m_rendered = true;
    if (!is_visible()) {
        return;
    }
    m_surface.recreate(size());
    const Appearance& look = appearances()[index_of(state())];
    draw_background(look);
    const std::int32_t width = size().x - m_border_min.x - m_border_max.x;
    // The lines are views into m_text and serve only this rendering. Wrapped text that fits on one
    // line is drawn like unwrapped text.
    const std::vector<std::u16string_view> lines =
        m_wrap ? LineBreaker(m_text, *look.font, width).lines()
               : std::vector<std::u16string_view>{m_text};
    if (lines.size() == 1) {
        draw_single_line(look, lines.front());
    } else {
        draw_lines(look, lines);
    }
    render_hint();
}

// Reads the skin's properties and renders; an unskinned button keeps its fields and draws nothing
// here. Text falls back to the present text, so a reload keeps what set_text gave unless the skin
// names its own.
void Button::load_properties() {
    if (mode() == SkinMode::Unskinned) {
        return;
    }
    m_border_min = get_point(u"BorderMin", {0, 0});
    m_border_max = get_point(u"BorderMax", m_border_min);
    ButtonAppearances& looks = m_appearances;
    // Normal must be read first, as the other looks fall back to it. HighlightedFocus falls back
    // to Highlighted, so that must be read before it.
    looks[index_of(ButtonState::Normal)] = read_appearance(*this, u"Normal");
    const Appearance& normal = looks[index_of(ButtonState::Normal)];
    looks[index_of(ButtonState::NormalFocus)] = read_appearance(*this, u"NormalFocus", normal);
    looks[index_of(ButtonState::Pressed)] = read_appearance(*this, u"Pressed", normal);
    looks[index_of(ButtonState::Highlighted)] = read_appearance(*this, u"Highlighted", normal);
    looks[index_of(ButtonState::HighlightedFocus)] =
        read_appearance(*this, u"HighlightedFocus", looks[index_of(ButtonState::Highlighted)]);
    looks[index_of(ButtonState::Disabled)] = read_appearance(*this, u"Disabled", normal);
    m_text = get_string(u"Text", m_text);
    m_h_align = h_alignment_from_name(get_string(u"HAlignment", u"")).value_or(HAlignment::CENTER);
    m_v_align = v_alignment_from_name(get_string(u"VAlignment", u"")).value_or(VAlignment::VCENTER);
    m_wrap = get_int(u"Wrap", 0) != 0;
    m_ellipsis = get_int(u"Ellipsis", 0) != 0;
    m_hint_key = key_code_from_name(platform::utf16_to_utf8(get_string(u"Bind", u"")))
                     .value_or(KeyCode::None);
    m_hint_appearance = read_appearance(*this, u"Bind");
    m_hint_position = get_point(u"BindPosition", m_border_min);
    // Without BindSize the hint is as large as its picture; with neither it has no area and
    // render_hint leaves it out.
    m_hint_size = get_point(u"BindSize", m_hint_appearance.picture.natural_size());
    render();
}

// flag is one of the two pressed flags. Listeners hear of it only if is_pressed() itself changes,
// so a second kind of press on a held button is silent. Returns whether the button was pressed
// before, which the release handlers need to decide on a click.
bool Button::change_press(bool& flag, bool value) {
    const bool was = is_pressed();
    flag = value;
    if (is_pressed() != was) {
        notify_state_changed();
    }
    render();
    return was;
}

void Button::draw_background(const Appearance& look) {
    if (is_empty_picture(look.picture)) {
        fill_rect(m_surface, {0, 0}, size(), transparent_key_color);
    } else {
        look.picture.draw(m_surface, {0, 0}, size());
    }
}

void Button::draw_single_line(const Appearance& look, std::u16string_view line) {
    draw_line(look, line, m_border_min, size() - m_border_min - m_border_max, m_v_align);
}

// Stacks the lines from a starting y that already holds the vertical alignment, so each is drawn
// with TOP. Three lines of 10 in a height of 60 without borders start at 15 when centred. Centred
// text that is too tall starts at the upper border and loses its last lines.
void Button::draw_lines(const Appearance& look, const std::vector<std::u16string_view>& lines) {
    const Font& font = *look.font;
    const std::int32_t height = size().y;
    std::int32_t total = 0;
    for (const std::u16string_view line : lines) {
        total += font.measure_text(line).y;
    }
    std::int32_t y = m_border_min.y;
    if (m_v_align == VAlignment::VCENTER) {
        y += std::max(0, (height - total) / 2);
    } else if (m_v_align == VAlignment::BOTTOM) {
        y = height - total - m_border_max.y;
    }
    const std::int32_t x = m_border_min.x;
    const std::int32_t box_width = size().x - m_border_min.x - m_border_max.x;
    std::int32_t remaining = height - y - m_border_max.y;
    for (const std::u16string_view line : lines) {
        const std::int32_t line_height = font.measure_text(line).y;
        // A line that does not fit in full is left out with all after it; if the skin asks for it,
        // an ellipsis just above the lower border stands for them.
        if (remaining < line_height) {
            if (m_ellipsis) {
                font.draw_text(m_surface, look.color, ellipsis_text,
                               {x, height - m_border_max.y - line_height}, {box_width, line_height},
                               m_h_align, VAlignment::TOP);
            }
            return;
        }
        draw_line(look, line, {x, y}, {box_width, remaining}, VAlignment::TOP);
        y += line_height;
        remaining -= line_height;
    }
}

void Button::draw_line(const Appearance& look, std::u16string_view line, Point at, Point box,
                       VAlignment v_align) {
    // This also shortens a single word that LineBreaker had to leave wider than the box.
    if (m_ellipsis) {
        look.font->draw_text_end_ellipsis(m_surface, look.color, line, at, box, m_h_align, v_align);
    } else {
        look.font->draw_text(m_surface, look.color, line, at, box, m_h_align, v_align);
    }
}

void Button::render_hint() {
    m_rendered = true;
    if (!static_capability_is_smartphone()) {
        return;
    }
    if (m_hint_size.x <= 0 || m_hint_size.y <= 0 || m_hint_key == KeyCode::None) {
        // A hint that the skin no longer gives must not stay on the button.
        m_hint_surface.recreate({0, 0});
        return;
    }
    m_hint_surface.recreate(m_hint_size);
    const std::u16string text = key_hint_text(m_hint_key);
    // A key without a hint text keeps a surface of full size, filled with the key colour and
    // without the hint's picture.
    if (text.empty()) {
        fill_rect(m_hint_surface, {0, 0}, m_hint_size, transparent_key_color);
        return;
    }
    if (is_empty_picture(m_hint_appearance.picture)) {
        // As a freshly made surface is, so that every rendering gives the same pixels.
        fill_rect(m_hint_surface, {0, 0}, m_hint_size, black);
    } else {
        m_hint_appearance.picture.draw(m_hint_surface, {0, 0}, m_hint_size);
    }
    m_hint_appearance.font->draw_text(m_hint_surface, m_hint_appearance.color, text, {0, 0},
                                      m_hint_size, HAlignment::CENTER, VAlignment::VCENTER);
}

} // namespace pelicardia
