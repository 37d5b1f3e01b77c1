#pragma once

#include "controls/appearance.h"
#include "graphics/font.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "skin/control.h"
#include "window/key_code.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class Container;

// The looks of a button; skins name their properties exactly like this.
enum class ButtonState : std::int32_t {
    Normal = 0,
    NormalFocus = 1,
    Pressed = 2,
    Highlighted = 3,
    HighlightedFocus = 4,
    Disabled = 5,
};
inline constexpr std::size_t button_state_count = 6;
using ButtonAppearances = std::array<Appearance, button_state_count>;

// Inside a text, a backslash and the letter n start a new line when wrapping is on.
inline constexpr std::u16string_view line_marker = u"\\n";

// What a key hint shows for the key: digits, "*", "#", "L" and "R" for the soft keys, "C" for
// Backspace; empty for every other key.
std::u16string key_hint_text(KeyCode key);

// Where a text cursor stands in a button's one-line text, in the button's own coordinates.
struct TextCursorPlace {
    Point at; // the top of the cursor line
    std::int32_t height = 0;
};

// The one text-and-picture control: a push button that reacts to the pointer and to Enter and
// reports a click to its owner, or, with no pressed look and nobody listening, a label. It
// renders into a surface of its own whenever its look changes and only copies that on paint.
// On keypad devices it also shows which phone key is bound to it.
class Button : public Control {
public:
    Button(Container& owner, std::u16string name, SkinMode mode);

    void on_focus_lost(Control* new_focus) override;
    void on_visibility_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    void paint(RenderSurface& into, Point at) override;
    // What paint copies, when a rendering changed it or it moved.
    void add_damage(Damage& damage, Rect now) override;
    void on_pointer_down(const PointerEvent& event) override;
    void on_pointer_up(const PointerEvent& event) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void on_layout_changed(Point position, Point size) override;
    void reload_skin() override;

    // An unchanged text does not render again.
    virtual void set_text(std::u16string text);
    virtual void click(const ClickEvent& event);
    virtual void notify_state_changed();
    virtual const ButtonAppearances& appearances() const { return m_appearances; }

    // The look that a rendering takes now.
    ButtonState state() const;
    // Where a cursor after the first length code units of the text stands when the text shows
    // on one line.
    TextCursorPlace text_cursor(std::size_t length) const;
    bool is_pressed() const { return m_pen_pressed || m_key_pressed; }
    const std::u16string& text() const { return m_text; }
    KeyCode hint_key() const { return m_hint_key; }
    Point hint_position() const { return m_hint_position; }
    Point hint_size() const { return m_hint_size; }
    const RenderSurface& surface() const { return m_surface; }
    const RenderSurface& hint_surface() const { return m_hint_surface; }

protected:
    // Draws the button anew into its surfaces; nothing while it is hidden.
    void render();

private:
    void load_properties();
    // Sets one of the two press flags, tells the owner when pressed changes, and renders.
    // Whether the button was pressed before.
    bool change_press(bool& flag, bool value);
    void draw_background(const Appearance& look);
    void draw_single_line(const Appearance& look, std::u16string_view line);
    void draw_lines(const Appearance& look, const std::vector<std::u16string_view>& lines);
    void draw_line(const Appearance& look, std::u16string_view line, Point at, Point box,
                   VAlignment v_align);
    void render_hint();

    Point m_border_min;
    Point m_border_max;
    RenderSurface m_surface;
    RenderSurface m_hint_surface;
    ButtonAppearances m_appearances;
    bool m_wrap = false;
    bool m_ellipsis = true; // until the skin says otherwise
    HAlignment m_h_align = HAlignment::CENTER;
    VAlignment m_v_align = VAlignment::VCENTER;
    bool m_pen_pressed = false;
    bool m_key_pressed = false;
    std::u16string m_text;
    KeyCode m_hint_key = KeyCode::None;
    Point m_hint_position;
    Point m_hint_size;
    Appearance m_hint_appearance;
    bool m_rendered = true; // since the last damage was asked for
};

} // namespace pelicardia
