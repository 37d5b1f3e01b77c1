#include "graphics/font_rep.h"

#include "graphics/font_face.h"
#include "graphics/render_surface.h"
#include "graphics/text.h"
#include "graphics/text_layout.h"
#include "platform/device_profile.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pelicardia {
namespace {

// Enough for every text on a screen and the rows a list keeps, measured and drawn.
constexpr std::size_t shaped_lines_kept = 256;

// Larger glyphs would take more memory than any screen could show of them.
constexpr std::int32_t max_pixel_height = 4096;

std::unique_ptr<FontFace> open_face(const FontDesc& desc) {
    const std::int32_t height = log_font_height(desc);
    if (std::abs(std::int64_t{height}) > max_pixel_height) {
        return nullptr;
    }
    return FontFace::open({log_font_face(desc), height, desc.bold, desc.italic});
}

// Where the window system draws with a font it could not make.
const FontFace* default_face() {
    static const std::unique_ptr<FontFace> face = open_face(FontDesc{});
    return face.get();
}

// The next line of a text that line breaks split: CR LF, CR and LF each end one.
std::u16string_view next_line(std::u16string_view text, std::size_t& index) {
    const std::size_t start = index;
    const std::size_t end = std::min(text.find_first_of(u"\r\n", start), text.size());
    index = end;
    if (index < text.size() && text[index++] == u'\r' && index < text.size() &&
        text[index] == u'\n') {
        ++index;
    }
    return text.substr(start, end - start);
}

// A pixel spread over 32 bits, green in the upper half, so that all three channels can be
// weighted with one multiplication.
constexpr std::uint32_t spread_mask = 0x07E0F81F;
constexpr std::uint32_t spread(Pixel pixel) {
    return (pixel | (std::uint32_t{pixel} << 16)) & spread_mask;
}
constexpr Pixel pack(std::uint32_t spread_pixel) {
    return static_cast<Pixel>(spread_pixel | (spread_pixel >> 16));
}

// Coverage below the first weighs nothing in the blend, from the second on it weighs all.
constexpr std::uint8_t empty_coverage = 4;
constexpr std::uint8_t full_coverage = 252;

// A partly covered pixel mixes the text colour with what lies under it, in 32 steps. The
// transparent key is no colour to mix with: there the pixel is either the text's or stays
// transparent. Selections instead of branches: coverage changes from pixel to pixel.
Pixel blend(Pixel under, Pixel color, std::uint32_t coverage) {
    const std::uint32_t weight = (coverage + 4) >> 3;
    const std::uint32_t background = spread(under);
    const Pixel mixed =
        pack(((((spread(color) - background) * weight) >> 5) + background) & spread_mask);
    const Pixel keyed = coverage >= 128 ? color : under;
    return under == TRANSPARENT_KEY ? keyed : mixed;
}

// The part of [at, at + size) that lies in the box [0, box), relative to at.
Rect inside_box(Point box, Point at, Point size) {
    return {std::max(0, -at.x), std::max(0, -at.y), std::min(size.x, box.x - at.x),
            std::min(size.y, box.y - at.y)};
}

void draw_glyph(PixelSurface& surface, Point box, Point at, const Glyph& glyph, Pixel color) {
    const Rect part = inside_box(box, at, {glyph.width, glyph.rows});
    for (std::int32_t row = part.top; row < part.bottom; ++row) {
        Pixel* pixels = surface.row(at.y + row) + at.x;
        const std::uint8_t* coverage =
            glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.width;
        for (std::int32_t column = part.left; column < part.right; ++column) {
            // Most of a glyph's box is empty or full, which the blend would leave as it is or
            // turn into the text colour.
            const std::uint8_t covered = coverage[column];
            if (covered >= full_coverage) {
                pixels[column] = color;
            } else if (covered >= empty_coverage) {
                pixels[column] = blend(pixels[column], color, covered);
            }
        }
    }
}

void fill_in_box(PixelSurface& surface, Point box, Point at, Point size, Pixel color) {
    const Rect part = inside_box(box, at, size);
    if (part.empty()) {
        return;
    }
    for (std::int32_t row = part.top; row < part.bottom; ++row) {
        Pixel* pixels = surface.row(at.y + row) + at.x;
        std::fill(pixels + part.left, pixels + part.right, color);
    }
}

// Both alignments count 0 for the start, 1 for the centre and 2 for the end of the box.
std::int32_t aligned_start(std::int32_t box, std::int32_t extent, std::int32_t alignment) {
    switch (alignment) {
    case 1:
        return (box - extent) / 2;
    case 2:
        return box - extent;
    default:
        return 0;
    }
}

Point glyph_position(Point origin, const PlacedGlyph& placed) {
    return {origin.x + placed.x + placed.glyph->left, origin.y - placed.y - placed.glyph->top};
}

Point underline_position(Point origin, const FontFace& face) {
    return {origin.x, origin.y + face.underline_offset()};
}

struct Line {
    std::u16string_view text;
    Pixel color = 0;
    HAlignment h_align = HAlignment::LEFT;
    VAlignment v_align = VAlignment::TOP;
    bool underline = false;
};

// Where a line's glyphs and underline stand in its box, and the part of the box they cover:
// only that part of the target is read and written back, the rest of a wide box is left as it is.
struct LinePlace {
    Point glyphs_at; // the line's left end on the baseline
    Rect ink;
};

// A right-to-left line that should start at the left starts at the right, where it begins.
LinePlace place_line(Point box, const FontFace& face, const ShapedLine& shaped, const Line& line) {
    const HAlignment h_align =
        shaped.right_to_left && line.h_align == HAlignment::LEFT ? HAlignment::RIGHT : line.h_align;
    const Point origin = {
        aligned_start(box.x, shaped.width, static_cast<std::int32_t>(h_align)),
        aligned_start(box.y, face.height(), static_cast<std::int32_t>(line.v_align)) +
            face.ascent()};
    Rect ink{box.x, box.y, 0, 0};
    const auto cover = [&ink](Point at, Point size) {
        if (size.x > 0 && size.y > 0) {
            ink = {std::min(ink.left, at.x), std::min(ink.top, at.y),
                   std::max(ink.right, at.x + size.x), std::max(ink.bottom, at.y + size.y)};
        }
    };
    for (const PlacedGlyph& placed : shaped.glyphs) {
        cover(glyph_position(origin, placed), {placed.glyph->width, placed.glyph->rows});
    }
    if (line.underline && shaped.width > 0) {
        cover(underline_position(origin, face), {shaped.width, face.underline_thickness()});
    }
    return {origin,
            {std::max(0, ink.left), std::max(0, ink.top), std::min(box.x, ink.right),
             std::min(box.y, ink.bottom)}};
}

// One line into the box [0, box) of the surface; line breaks are drawn as characters.
void draw_line(PixelSurface& surface, Point box, const FontFace& face, const ShapedLine& shaped,
               const Line& line, Point glyphs_at) {
    for (const PlacedGlyph& placed : shaped.glyphs) {
        draw_glyph(surface, box, glyph_position(glyphs_at, placed), *placed.glyph, line.color);
    }
    if (line.underline && shaped.width > 0) {
        fill_in_box(surface, box, underline_position(glyphs_at, face),
                    {shaped.width, face.underline_thickness()}, line.color);
    }
}

} // namespace

FontRep::FontRep(const FontDesc& desc)
    : m_face(open_face(desc)), m_desc(desc), m_shapes(shaped_lines_kept) {
    log() << u"dpiy=" << platform::read_device_profile().dpi << u" log_font.lfHeight="
          << log_font_height(desc) << u"}\n";
    if (m_face == nullptr) {
        log() << u"ERROR: FontRep::FontRep() Failed to create font\n";
    }
}

FontRep::~FontRep() = default;

const FontFace* FontRep::face() const {
    return m_face != nullptr ? m_face.get() : default_face();
}

void FontRep::draw_text(RenderSurface& target, Color color, std::u16string_view text, Point at,
                        Point box_size, HAlignment h_align, VAlignment v_align) const {
    const FontFace* drawn = face();
    if (drawn == nullptr) {
        return;
    }
    const std::shared_ptr<const ShapedLine> shaped = m_shapes.shaped(*drawn, text);
    const Line line{text, to_rgb565(color), h_align, v_align, m_desc.underline};
    const LinePlace place = place_line(box_size, *drawn, *shaped, line);
    PixelSurface* scratch = begin_text_box(target, at, box_size, place.ink);
    if (scratch == nullptr) {
        return;
    }
    draw_line(*scratch, box_size, *drawn, *shaped, line, place.glyphs_at);
    merge_text_box(target, at, place.ink);
}

void FontRep::draw_text_end_ellipsis(RenderSurface& target, Color color, std::u16string_view text,
                                     Point at, Point box_size, HAlignment h_align,
                                     VAlignment v_align) const {
    draw_text(target, color, end_ellipsis_text(*this, text, box_size.x), at, box_size, h_align,
              v_align);
}

void FontRep::draw_text_start_ellipsis(RenderSurface& target, Color color, std::u16string_view text,
                                       Point at, Point box_size, HAlignment h_align,
                                       VAlignment v_align) const {
    draw_text(target, color, start_ellipsis_text(*this, text, box_size.x), at, box_size, h_align,
              v_align);
}

// As the window system measures: a line break starts a new line unless it ends the text, and
// even an empty text is one line high.
Point FontRep::measure_text(std::u16string_view text) const {
    return measure(text, true);
}

Point FontRep::measure_text_once(std::u16string_view text) const {
    return measure(text, false);
}

Point FontRep::measure(std::u16string_view text, bool keep) const {
    const FontFace* measured = face();
    if (measured == nullptr) {
        return {};
    }
    Point size{0, 0};
    std::size_t index = 0;
    do {
        const std::u16string_view line = next_line(text, index);
        const std::int32_t width =
            keep ? m_shapes.shaped(*measured, line)->width : shape_line(*measured, line).width;
        size.x = std::max(size.x, width);
        size.y += measured->height();
    } while (index < text.size());
    return size;
}

} // namespace pelicardia
