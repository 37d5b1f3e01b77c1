#pragma once

#include "graphics/font.h"
#include "graphics/font_face.h"
#include "graphics/text_shape_cache.h"

#include <cstddef>
#include <memory>

namespace pelicardia {

// A font made from a skin's description with FreeType and fontconfig. When no face can be had
// for the description, it still exists and draws with the default face.
class FontRep final : public Font {
public:
    explicit FontRep(const FontDesc& desc);
    ~FontRep() override;

    void draw_text(RenderSurface& target, Color color, std::u16string_view text, Point at,
                   Point box_size, HAlignment h_align, VAlignment v_align) const override;
    void draw_text_end_ellipsis(RenderSurface& target, Color color, std::u16string_view text,
                                Point at, Point box_size, HAlignment h_align,
                                VAlignment v_align) const override;
    void draw_text_start_ellipsis(RenderSurface& target, Color color, std::u16string_view text,
                                  Point at, Point box_size, HAlignment h_align,
                                  VAlignment v_align) const override;
    // Draws as draw_text does, the whole line through one text box, as an underlined line is
    // drawn: what draw_text's glyphs drawn straight into the target must match.
    void draw_text_boxed(RenderSurface& target, Color color, std::u16string_view text, Point at,
                         Point box_size, HAlignment h_align, VAlignment v_align) const;
    Point measure_text(std::u16string_view text) const override;
    // Shapes the text without keeping its shape.
    Point measure_text_once(std::u16string_view text) const override;
    const FontDesc& description() const override { return m_desc; }

    // False when the font engine could not make the font.
    bool created() const { return m_face != nullptr; }
    // What the font's own face keeps of the glyphs it rendered; 0 when it was not created.
    std::size_t glyph_bytes() const { return m_face != nullptr ? m_face->glyph_bytes() : 0; }
    // Whether the shape of a line measured or drawn is kept for the next time.
    bool keeps_shape_of(std::u16string_view line) const { return m_shapes.holds(line); }

private:
    // The font's own face, else the default one; none when there are no fonts at all.
    const FontFace* face() const;
    // Glyphs that overlap no other go straight into the target unless straight is false.
    void draw(RenderSurface& target, Color color, std::u16string_view text, Point at,
              Point box_size, HAlignment h_align, VAlignment v_align, bool straight) const;
    // measure_text, shaping each line through the cache or not.
    Point measure(std::u16string_view text, bool keep) const;

    std::unique_ptr<FontFace> m_face; // none when creation failed
    FontDesc m_desc;
    mutable TextShapeCache m_shapes;
};

} // namespace pelicardia
