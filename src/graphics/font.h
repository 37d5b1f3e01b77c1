#pragma once

#include "graphics/font_desc.h"
#include "graphics/geometry.h"
#include "graphics/shared_ref.h"

#include <cstdint>
#include <string_view>

namespace pelicardia {

class RenderSurface;

// The values are the drawing operations' arguments; skins name them "LEFT", "CENTER", "RIGHT".
enum class HAlignment : std::int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
// Skins name them "TOP", "VCENTER", "BOTTOM".
enum class VAlignment : std::int32_t { TOP = 0, VCENTER = 1, BOTTOM = 2 };

// A font as every control holds it. Drawing puts one line of text into the box at at of size
// box_size (the box is the clip; the target's clip rectangle plays no part); only the red, green
// and blue of color are used. Line breaks inside a drawn text do not start a new line.
class Font {
public:
    virtual ~Font() = default;
    virtual void draw_text(RenderSurface& target, Color color, std::u16string_view text, Point at,
                           Point box_size, HAlignment h_align, VAlignment v_align) const = 0;
    // Ends the text with U+2026 where it is wider than the box.
    virtual void draw_text_end_ellipsis(RenderSurface& target, Color color,
                                        std::u16string_view text, Point at, Point box_size,
                                        HAlignment h_align, VAlignment v_align) const = 0;
    // Starts the text with U+2026 where it is not narrower than the box.
    virtual void draw_text_start_ellipsis(RenderSurface& target, Color color,
                                          std::u16string_view text, Point at, Point box_size,
                                          HAlignment h_align, VAlignment v_align) const = 0;
    // Width and height in pixels; line breaks start new lines here.
    virtual Point measure_text(std::u16string_view text) const = 0;
    // The same for a text measured once and never drawn, as the parts of a text that an
    // ellipsis search tries: a font need not keep anything of it.
    virtual Point measure_text_once(std::u16string_view text) const { return measure_text(text); }
    virtual const FontDesc& description() const = 0;
};

using FontHandle = SharedRef<Font>;

// Stands in wherever a skin names no font: draws nothing and measures everything as (0, 0).
class NullFont : public Font {
public:
    void draw_text(RenderSurface&, Color, std::u16string_view, Point, Point, HAlignment,
                   VAlignment) const override {}
    void draw_text_end_ellipsis(RenderSurface&, Color, std::u16string_view, Point, Point,
                                HAlignment, VAlignment) const override {}
    void draw_text_start_ellipsis(RenderSurface&, Color, std::u16string_view, Point, Point,
                                  HAlignment, VAlignment) const override {}
    Point measure_text(std::u16string_view) const override { return {}; }
    const FontDesc& description() const override { return m_desc; }

private:
    FontDesc m_desc;
};

// A copy of the one process-wide handle to a NullFont, so that a font is never missing.
FontHandle default_font();

} // namespace pelicardia
