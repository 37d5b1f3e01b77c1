#include "graphics/font_face.h"

#include "platform/files.h"
#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb-ft.h>
#include <hb.h>
#include <unicode/uscript.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <map>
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
    // The font file mapped once for every face made from it, however many sizes and styles the
    // skin asks for; empty when it cannot be mapped. Call with the lock held.
    std::string_view file_bytes(const std::string& path) {
        std::unique_ptr<platform::MappedFile>& file = m_files[path];
        if (!file) {
            file = std::make_unique<platform::MappedFile>(platform::utf8_to_utf16(path));
        }
        return file->bytes();
    }

private:
    FcConfig* m_config;
    FT_Library m_library = nullptr;
    std::mutex m_lock;
    std::map<std::string, std::unique_ptr<platform::MappedFile>> m_files; // by path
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

// The pattern of a request; a character, where one is given, must be in the face.
FcPattern* request_pattern(const FaceRequest& request, char32_t character) {
    FcPattern* pattern = FcPatternCreate();
    const std::string family = platform::utf16_to_utf8(request.family);
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (character != 0) {
        // Colour bitmap faces have no outlines to render.
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcCharSet* characters = FcCharSetCreate();
        FcCharSetAddChar(characters, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        FcCharSetDestroy(characters);
    }
    return pattern;
}

// Fontconfig's choice for the family, as the window system's font mapper chose a face for a
// name it did not have. For a style the chosen face lacks, fontconfig says how to make it: a
// widened outline for bold, a shear for italic.
bool match_face(FcConfig* config, FcPattern* pattern, FaceFile& file) {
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

// Rendering uses these flags too, so that shaping's advances are the rendered glyphs' own.
constexpr FT_Int32 load_flags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
// What a kept glyph costs besides its pixels: the glyph, its list and index nodes.
constexpr std::size_t glyph_overhead = 128;

// Kerning stays off: lines keep the widths and places their characters always had, while
// the script's own features (joining, ligatures, marks) are applied.
constexpr hb_feature_t no_kerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                  HB_FEATURE_GLOBAL_END};

FT_Face open_file(FontLibrary& library, const FaceFile& file, std::int32_t height) {
    const std::string_view bytes = library.file_bytes(file.path);
    FT_Face face = nullptr;
    if (bytes.empty() ||
        FT_New_Memory_Face(library.library(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), file.index, &face) != 0) {
        return nullptr;
    }
    if (!set_height(face, height)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

} // namespace

std::unique_ptr<FontFace> FontFace::open(const FaceRequest& request) {
    std::shared_ptr<FontLibrary> library = FontLibrary::instance();
    const std::lock_guard guard(library->lock());
    FaceFile file;
    if (!library->ready() || !match_face(library->config(), request_pattern(request, 0), file)) {
        return nullptr;
    }
    FT_Face face = open_file(*library, file, request.height);
    if (face == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<FontFace>(
        new FontFace(std::move(library), face, file.embolden, file.shear, request));
}

FontFace::FontFace(std::shared_ptr<FontLibrary> library, FT_Face face, bool embolden,
                   std::int64_t shear, const FaceRequest& request)
    : m_library(std::move(library)), m_face(face), m_shaper(hb_ft_font_create_referenced(face)),
      m_embolden(embolden), m_shear(shear), m_family(request.family), m_height(request.height),
      m_bold(request.bold), m_italic(request.italic) {
    hb_ft_font_set_load_flags(m_shaper, load_flags);
    const FT_Size_Metrics& metrics = face->size->metrics;
    m_embolden_extra =
        embolden ? FT_MulFix(face->units_per_EM, metrics.y_scale) / embolden_divisor : 0;
    m_ascent = ceil_pixels(metrics.ascender);
    m_descent = ceil_pixels(-metrics.descender);
    m_underline_offset = round_pixels(-FT_MulFix(face->underline_position, metrics.y_scale));
    m_underline_thickness =
        std::max(1, round_pixels(FT_MulFix(face->underline_thickness, metrics.y_scale)));
    m_underline_offset -= m_underline_thickness / 2;
}

FontFace::~FontFace() {
    m_fallbacks.clear();
    const std::lock_guard guard(m_library->lock());
    hb_font_destroy(m_shaper);
    FT_Done_Face(m_face);
}

bool FontFace::has_character(char32_t code_point) const {
    const std::lock_guard guard(m_library->lock());
    return FT_Get_Char_Index(m_face, code_point) != 0;
}

const FontFace* FontFace::fallback(char32_t code_point) const {
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t script = uscript_getScript(static_cast<UChar32>(code_point), &error);
    const std::lock_guard fallback_guard(m_fallback_lock);
    auto found = m_fallbacks.find(script);
    if (found == m_fallbacks.end()) {
        std::unique_ptr<FontFace> chosen;
        const FaceRequest request{m_family, m_height, m_bold, m_italic};
        const std::lock_guard guard(m_library->lock());
        FaceFile file;
        if (m_library->ready() &&
            match_face(m_library->config(), request_pattern(request, code_point), file)) {
            if (FT_Face face = open_file(*m_library, file, m_height); face != nullptr) {
                chosen.reset(new FontFace(m_library, face, file.embolden, file.shear, request));
            }
        }
        found = m_fallbacks.emplace(script, std::move(chosen)).first;
    }
    const FontFace* face = found->second.get();
    return face != nullptr && face->has_character(code_point) ? face : nullptr;
}

void FontFace::shape(std::u16string_view line, std::size_t start, std::size_t length,
                     bool right_to_left, std::int32_t& pen,
                     std::vector<PlacedGlyph>& glyphs) const {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(line.data()),
                        static_cast<int>(line.size()), static_cast<unsigned>(start),
                        static_cast<int>(length));
    hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    const std::lock_guard guard(m_library->lock());
    hb_shape(m_shaper, buffer, &no_kerning, 1);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
        const hb_glyph_position_t& position = positions[i];
        glyphs.push_back({cached_glyph(infos[i].codepoint), pen + round_pixels(position.x_offset),
                          round_pixels(position.y_offset), infos[i].codepoint, infos[i].cluster});
        const FT_Pos extra = position.x_advance != 0 ? m_embolden_extra : 0;
        pen += round_pixels(position.x_advance + extra);
    }
    hb_buffer_destroy(buffer);
}

std::size_t FontFace::glyph_bytes() const {
    const std::lock_guard guard(m_library->lock());
    return m_glyph_bytes;
}

std::shared_ptr<const Glyph> FontFace::cached_glyph(std::uint32_t glyph_id) const {
    if (const auto found = m_glyph_index.find(glyph_id); found != m_glyph_index.end()) {
        m_glyphs.splice(m_glyphs.begin(), m_glyphs, found->second);
        return found->second->glyph;
    }
    auto glyph = std::make_shared<const Glyph>(render(glyph_id));
    const std::size_t bytes = glyph->coverage.size() + glyph_overhead;
    m_glyphs.push_front({glyph_id, glyph, bytes});
    m_glyph_index[glyph_id] = m_glyphs.begin();
    m_glyph_bytes += bytes;
    // The newest stays, however large: it is about to be drawn.
    while (m_glyph_bytes > glyph_budget && m_glyphs.size() > 1) {
        const CachedGlyph& oldest = m_glyphs.back();
        m_glyph_bytes -= oldest.bytes;
        m_glyph_index.erase(oldest.id);
        m_glyphs.pop_back();
    }
    return glyph;
}

// A glyph that cannot be loaded or rendered has no pixels.
Glyph FontFace::render(std::uint32_t glyph_id) const {
    Glyph glyph;
    if (FT_Load_Glyph(m_face, glyph_id, load_flags) != 0) {
        return glyph;
    }
    FT_GlyphSlot slot = m_face->glyph;
    if (m_embolden) {
        FT_Outline_Embolden(&slot->outline, m_embolden_extra);
    }
    if (m_shear != 0) {
        FT_Matrix shear{0x10000, static_cast<FT_Fixed>(m_shear), 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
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
