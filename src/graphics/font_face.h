#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;
struct hb_font_t;

namespace pelicardia {

class FontLibrary;

// One glyph as grey coverage, placed relative to the pen position on the baseline.
struct Glyph {
    std::int32_t left = 0; // first column, from the pen
    std::int32_t top = 0;  // first row, above the baseline
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> coverage; // rows x width, 0 none to 255 full
};

// A shaped glyph where it stands on the line: x from the line's left end, y up from the
// baseline, cluster the index in the line's text of the first code unit it was made from.
struct PlacedGlyph {
    std::shared_ptr<const Glyph> glyph; // kept while the line is, whatever the face lets go
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t glyph_id = 0;
    std::size_t cluster = 0;
};

// What a font asks of the font engine.
struct FaceRequest {
    std::u16string_view family;
    std::int32_t height = 0; // negative: em height in pixels; positive: ascent plus descent
    bool bold = false;
    bool italic = false;
};

// A face that fontconfig chose for a request, sized by FreeType, with the bold and italic it
// lacks made from its outlines. Glyphs are rendered when first shaped and kept while they fit in
// a memory budget, the glyph used longest ago going first.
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

    bool has_character(char32_t code_point) const;
    // The face fontconfig offers for a character this one lacks, chosen once per script; none
    // when no face has it.
    const FontFace* fallback(char32_t code_point) const;

    // What the kept glyphs take: their pixels and their bookkeeping; never much above the budget.
    std::size_t glyph_bytes() const;
    static constexpr std::size_t glyph_budget = std::size_t{256} << 10;

    // Shapes [start, start + length) of line with HarfBuzz, the rest of the line as context,
    // and appends its glyphs in visual order from pen on, which moves past them.
    void shape(std::u16string_view line, std::size_t start, std::size_t length, bool right_to_left,
               std::int32_t& pen, std::vector<PlacedGlyph>& glyphs) const;

private:
    FontFace(std::shared_ptr<FontLibrary> library, FT_FaceRec_* face, bool embolden,
             std::int64_t shear, const FaceRequest& request);
    // Call with the library's lock held.
    std::shared_ptr<const Glyph> cached_glyph(std::uint32_t glyph_id) const;
    Glyph render(std::uint32_t glyph_id) const;

    std::shared_ptr<FontLibrary> m_library;
    FT_FaceRec_* m_face;
    hb_font_t* m_shaper;
    bool m_embolden;
    std::int64_t m_shear;          // 16.16 fixed point, 0 for upright outlines
    std::int64_t m_embolden_extra; // 26.6 pixels each glyph grows by when emboldened
    std::u16string m_family;
    std::int32_t m_height;
    bool m_bold;
    bool m_italic;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_underline_offset = 0;
    std::int32_t m_underline_thickness = 1;
    // Guarded by the library's lock, like every FreeType call.
    struct CachedGlyph {
        std::uint32_t id;
        std::shared_ptr<const Glyph> glyph;
        std::size_t bytes;
    };
    mutable std::list<CachedGlyph> m_glyphs; // the most recently used first
    mutable std::unordered_map<std::uint32_t, std::list<CachedGlyph>::iterator> m_glyph_index;
    mutable std::size_t m_glyph_bytes = 0;
    mutable std::mutex m_fallback_lock;
    mutable std::unordered_map<std::int32_t, std::unique_ptr<FontFace>> m_fallbacks; // by script
};

} // namespace pelicardia
