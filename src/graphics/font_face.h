#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

namespace pelicardia {

class FontLibrary;

// One glyph as grey coverage, placed relative to the pen position on the baseline.
struct Glyph {
    std::int32_t advance = 0; // pixels to the next pen position
    std::int32_t left = 0;    // first column, from the pen
    std::int32_t top = 0;     // first row, above the baseline
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> coverage; // rows x width, 0 none to 255 full
};

// What a font asks of the font engine.
struct FaceRequest {
    std::u16string_view family;
    std::int32_t height = 0; // negative: em height in pixels; positive: ascent plus descent
    bool bold = false;
    bool italic = false;
};

// A face that fontconfig chose for a request, sized by FreeType, with the bold and italic it
// lacks made from its outlines. Glyphs are rendered once and kept.
class FontFace {
public:
    // None when no face can be had at that height.
    static std::unique_ptr<FontFace> open(const FaceRequest& request);
    ~FontFace();

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    std::int32_t ascent() const { return m_ascent; }
    std::int32_t height() const { return m_ascent + m_descent; }
    // The underline's first row below the baseline, and its rows.
    std::int32_t underline_offset() const { return m_underline_offset; }
    std::int32_t underline_thickness() const { return m_underline_thickness; }

    // The glyphs of one line, a surrogate pair giving one; characters the face lacks come out as
    // its missing-glyph shape. The glyphs stay valid as long as the face.
    std::vector<const Glyph*> glyphs(std::u16string_view line) const;
    // The sum of the line's advances.
    std::int32_t width(std::u16string_view line) const;

private:
    FontFace(std::shared_ptr<FontLibrary> library, FT_FaceRec_* face, bool embolden,
             std::int64_t shear);
    // Call with the library's lock held.
    const Glyph& cached_glyph(char32_t code_point) const;
    Glyph render(char32_t code_point) const;

    std::shared_ptr<FontLibrary> m_library;
    FT_FaceRec_* m_face;
    bool m_embolden;
    std::int64_t m_shear; // 16.16 fixed point, 0 for upright outlines
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_underline_offset = 0;
    std::int32_t m_underline_thickness = 1;
    // Guarded by the library's lock, like every FreeType call.
    mutable std::unordered_map<char32_t, Glyph> m_glyphs;
};

} // namespace pelicardia
