#pragma once

#include "app/game_loop.h"
#include "graphics/font.h"
#include "graphics/geometry.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"

#include <cstdint>
#include <string>

namespace pelicardia {

// A test card that the program shows until its real screens exist; it goes when they come.
// Every frame draws each drawing kernel (fill, shade, copy, keyed blend at three weights,
// scaled blit), a nine-part picture, text and diagnostics text, and answers input: a marker
// follows the pointer, the last key and the typed characters are shown. CALL_END quits.
class DemoCard final : public GameLoop {
public:
    explicit DemoCard(const std::u16string& title);

    bool frame_step() override;
    void on_key_down(KeyCode key) override;
    void on_char(char16_t character) override;
    void on_key_up(KeyCode key) override;
    void on_pointer_down(int x, int y, std::uint32_t time) override;
    void on_pointer_move(int x, int y, std::uint32_t time) override;
    void on_pointer_up(int x, int y, std::uint32_t time) override;

private:
    void draw_card(RenderSurface& frame) const;
    void draw_kernels(RenderSurface& frame) const;
    void draw_texts(RenderSurface& frame) const;
    void draw_marker(RenderSurface& frame) const;

    RenderSurface m_pattern; // copied and scaled
    RenderSurface m_sprite;  // key, opaque and translucent pixels for the keyed blend
    PictureRef m_frame_picture;
    FontHandle m_title_font;
    FontHandle m_text_font;
    std::string m_last_key = "None";
    std::u16string m_typed;
    Point m_pointer{-1, -1};
    bool m_pointer_down = false;
};

} // namespace pelicardia
