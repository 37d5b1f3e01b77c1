#pragma once

#include "controls/button.h"
#include "controls/key_layout.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "skin/container.h"
#include "window/key_code.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelicardia {

class EditField;
class Skin;

// A key of the on-screen keyboard. A swipe while it is held picks the shifted character (up or
// down) or walks through a vowel's accents (sideways); releasing anywhere enters the character.
class KeyButton : public Button {
public:
    KeyButton(Container& keyboard, EditField& edit_field);

    void on_pointer_move(const PointerEvent& event) override;
    void on_pointer_down(const PointerEvent& event) override;
    void on_pointer_up(const PointerEvent& event) override;

private:
    Point m_down;
    EditField* m_edit_field;
};

// The line the keyboard types into, with its text cursor: what is typed goes in at the cursor,
// and a press in the text puts the cursor at the nearest character boundary.
class TypingLine : public Button {
public:
    explicit TypingLine(Container& keyboard);

    void paint(RenderSurface& into, Point at) override;
    // It paints more than the button's surface.
    void add_damage(Damage& damage, Rect now) override { Control::add_damage(damage, now); }
    void on_pointer_down(const PointerEvent& event) override;
    // The cursor goes to the end of the new text.
    void set_text(std::u16string text) override;

    void insert(std::u16string_view text);
    // Backspace and Delete: the character before or after the cursor; nothing at either end.
    void erase_before();
    void erase_after();
    // Left, Right, Home or End; false for any other key.
    bool move_cursor(KeyCode key);
    // In code units; a surrogate pair is one step.
    std::size_t cursor() const { return m_cursor; }

private:
    void change(std::u16string text, std::size_t cursor);

    std::size_t m_cursor = 0;
};

// The darkened screen behind the keyboard: a still picture, or a form drawn as it is now; only
// that is drawn.
class BackdropButton : public Button {
public:
    explicit BackdropButton(Container& keyboard);

    void paint(RenderSurface& into, Point at) override;
    // It paints more than the button's surface.
    void add_damage(Damage& damage, Rect now) override { Control::add_damage(damage, now); }

    // A picture of form as it is now, the size of the backdrop.
    void take_picture(Container& form);
    void drop_picture() { m_picture.recreate({0, 0}); }
    // Drawn in place of the picture while not null; not owned.
    void show_live(Container* form) { m_live_form = form; }

private:
    RenderSurface m_picture;
    Container* m_live_form = nullptr;
};

// The keyboard form "Edit" with its 30 keys, the edit field as its listener. A press goes to
// the visible control whose centre is nearest, so overlapping keys split by distance.
class KeyboardForm : public Container {
public:
    KeyboardForm(const Skin& skin, EditField& edit_field, Point screen_size);
    ~KeyboardForm() override;

    void set_layout(Point origin, Point size) override;
    void reload_skin() override;
    Control* control_at(Point point) const override;
    // Keys bound to a control of the form go to it; the others, and typed text, to the edit
    // field.
    bool on_char(std::u16string_view text) override;
    bool key_down(KeyCode key) override;

    KeyButton& key(std::int32_t index) const { return *m_keys[static_cast<std::size_t>(index)]; }
    // The index of the key, or none when the control is no key.
    std::optional<std::int32_t> key_index(const Control& control) const;

private:
    EditField* m_edit_field;
    std::array<std::unique_ptr<KeyButton>, key_count> m_keys;
};

} // namespace pelicardia
