#pragma once

#include "controls/button.h"
#include "controls/key_layout.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "skin/container.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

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

// The darkened picture of the screen behind the keyboard; only the picture is drawn.
class BackdropButton : public Button {
public:
    explicit BackdropButton(Container& keyboard);

    void paint(RenderSurface& into, Point at) override;

    RenderSurface& picture() { return m_picture; }

private:
    RenderSurface m_picture;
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

    KeyButton& key(std::int32_t index) const { return *m_keys[static_cast<std::size_t>(index)]; }
    // The index of the key, or none when the control is no key.
    std::optional<std::int32_t> key_index(const Control& control) const;

private:
    EditField* m_edit_field;
    std::array<std::unique_ptr<KeyButton>, key_count> m_keys;
};

} // namespace pelicardia
