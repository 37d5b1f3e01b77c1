#include "graphics/font_face.h"

#include "graphics/text.h"
#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <mutex>
#include <string>

namespace pelicardia {

// The FreeType library and fontconfig behind one lock: fonts are made on the loader thread
// while the main thread draws with others, and neither library may be entered by two threads
// at once. Faces keep the library alive, whatever the order of destruction at exit.
class FontLibrary {
public:
    FontLibrary() : m_config(FcInitLoadConfigAndFonts()) {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
        }
    }
    ~FontLibrary() {
        if (m_library != nullptr) {
            FT_Done_FreeType(m_library);
        }
        if (m_config != nullptr) {
            FcConfigDestroy(m_config);
        }
    }

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    static std::shared_ptr<FontLibrary> instance() {
        static const std::shared_ptr<FontLibrary> library = std::make_shared<FontLibrary>();
        return library;
    }

    bool ready() const { return m_library != nullptr && m_config != nullptr; }
    FT_Library library() const { return m_library; }
    FcConfig* config() const { return m_config; }
    std::mutex& lock() { return m_lock; }

private:
    FcConfig* m_config;
    FT_Library m_library = nullptr;
    std::mutex m_lock;
};

namespace {

// The stroke widening of FreeType's own synthesis.
constexpr FT_Long embolden_divisor = 24;

std::int32_t round_pixels(FT_Pos value) {
    return static_cast<std::int32_t>((value + 32) >> 6);
}
std::int32_t ceil_pixels(FT_Pos value) {
    return static_cast<std::int32_t>((value + 63) >> 6);
}

struct FaceFile {
    std::string path;
    int index = 0;
    bool embolden = false;
    FT_Fixed shear = 0;
};

FT_Fixed to_fixed(double value) {
    return static_cast<FT_Fixed>(value * 0x10000);
}

// Fontconfig's choice for the family, as the window system's font mapper chose a face for a
// name it did not have. For a style the chosen face lacks, fontconfig says how to make it: a
// widened outline for bold, a shear for italic.
bool match_face(FcConfig* config, const FaceRequest& request, FaceFile& file) {
    FcPattern* pattern = FcPatternCreate();
    const std::string family = platform::utf16_to_utf8(request.family);
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }
    FcChar8* path = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        file.path = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        file.embolden = embolden != FcFalse;
        FcMatrix* matrix = nullptr;
        if (FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch) {
            file.shear = to_fixed(matrix->xy);
        }
    }
    FcPatternDestroy(match);
    return found;
}

bool set_height(FT_Face face, std::int32_t height) {
    FT_Size_RequestRec size{};
    size.type = height > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
    size.height = static_cast<FT_Long>(height > 0 ? height : -std::int64_t{height}) * 64;
    return size.height > 0 && FT_Request_Size(face, &size) == 0;
}

} // namespace

std::unique_ptr<FontFace> FontFace::open(const FaceRequest& request) {
    std::shared_ptr<FontLibrary> library = FontLibrary::instance();
    const std::lock_guard guard(library->lock());
    FaceFile file;
    FT_Face face = nullptr;
    if (!library->ready() || !match_face(library->config(), request, file) ||
        FT_New_Face(library->library(), file.path.c_str(), file.index, &face) != 0) {
        return nullptr;
    }
    if (!set_height(face, request.height)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return std::unique_ptr<FontFace>(
        new FontFace(std::move(library), face, file.embolden, file.shear));
}

FontFace::FontFace(std::shared_ptr<FontLibrary> library, FT_Face face, bool embolden,
                   std::int64_t shear)
    : m_library(std::move(library)), m_face(face), m_embolden(embolden), m_shear(shear) {
    const FT_Size_Metrics& metrics = face->size->metrics;
    m_ascent = ceil_pixels(metrics.ascender);
    m_descent = ceil_pixels(-metrics.descender);
    m_underline_offset = round_pixels(-FT_MulFix(face->underline_position, metrics.y_scale));
    m_underline_thickness =
        std::max(1, round_pixels(FT_MulFix(face->underline_thickness, metrics.y_scale)));
    m_underline_offset -= m_underline_thickness / 2;
}

FontFace::~FontFace() {
    const std::lock_guard guard(m_library->lock());
    FT_Done_Face(m_face);
}

std::vector<const Glyph*> FontFace::glyphs(std::u16string_view line) const {
    std::vector<const Glyph*> found;
    found.reserve(line.size());
    const std::lock_guard guard(m_library->lock());
    for (std::size_t index = 0; index < line.size();) {
        found.push_back(&cached_glyph(next_code_point(line, index)));
    }
    return found;
}

std::int32_t FontFace::width(std::u16string_view line) const {
    std::int32_t width = 0;
    const std::lock_guard guard(m_library->lock());
    for (std::size_t index = 0; index < line.size();) {
        width += cached_glyph(next_code_point(line, index)).advance;
    }
    return width;
}

const Glyph& FontFace::cached_glyph(char32_t code_point) const {
    auto found = m_glyphs.find(code_point);
    if (found == m_glyphs.end()) {
        found = m_glyphs.emplace(code_point, render(code_point)).first;
    }
    return found->second;
}

// A glyph that cannot be loaded or rendered has no pixels.
Glyph FontFace::render(char32_t code_point) const {
    Glyph glyph;
    const FT_UInt index = FT_Get_Char_Index(m_face, code_point);
    if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) {
        return glyph;
    }
    FT_GlyphSlot slot = m_face->glyph;
    FT_Pos advance = slot->advance.x;
    if (m_embolden) {
        const FT_Pos strength =
            FT_MulFix(m_face->units_per_EM, m_face->size->metrics.y_scale) / embolden_divisor;
        FT_Outline_Embolden(&slot->outline, strength);
        advance += strength;
    }
    if (m_shear != 0) {
        FT_Matrix shear{0x10000, static_cast<FT_Fixed>(m_shear), 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    glyph.advance = round_pixels(advance);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return glyph;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<std::int32_t>(bitmap.width);
    glyph.rows = static_cast<std::int32_t>(bitmap.rows);
    glyph.coverage.resize(std::size_t{bitmap.width} * bitmap.rows);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* source =
            bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy_n(source, bitmap.width, glyph.coverage.begin() + row * bitmap.width);
    }
    return glyph;
}

} // namespace pelicardia
