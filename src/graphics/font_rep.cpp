#include "graphics/font_rep.h"

#include "graphics/font_face.h"
#include "graphics/render_surface.h"
#include "graphics/text.h"
#include "graphics/text_layout.h"
#include "platform/device_profile.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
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

// The rows and columns part of a glyph at origin of surface; each pixel it covers becomes
// settle(under, drawn) of what lay under it and the text drawn over that.
template <typename Settle>
void paint_glyph(PixelSurface& surface, Point origin, Rect part, const Glyph& glyph, Pixel color,
                 Settle settle) {
    for (std::int32_t row = part.top; row < part.bottom; ++row) {
        Pixel* pixels = surface.row(origin.y + row) + origin.x;
        const std::uint8_t* coverage =
            glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.width;
        for (std::int32_t column = part.left; column < part.right; ++column) {
            // Most of a glyph's box is empty or full, which the blend would leave as it is or
            // turn into the text colour.
            const std::uint8_t covered = coverage[column];
            if (covered >= full_coverage) {
                pixels[column] = settle(pixels[column], color);
            } else if (covered >= empty_coverage) {
                pixels[column] = settle(pixels[column], blend(pixels[column], color, covered));
            }
        }
    }
}

void draw_glyph(PixelSurface& surface, Point box, Point at, const Glyph& glyph, Pixel color) {
    paint_glyph(surface, at, inside_box(box, at, {glyph.width, glyph.rows}), glyph, color,
                [](Pixel, Pixel drawn) { return drawn; });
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

// The columns of the box [0, box) that a glyph at at covers; empty for one that draws nothing
// in it.
struct Columns {
    std::int32_t left = 0;
    std::int32_t right = 0;
    bool empty() const { return left >= right; }
    bool meets(Columns other) const { return left < other.right && other.left < right; }
};

Columns columns_of(Point box, Point at, const Glyph& glyph) {
    const Rect part = inside_box(box, at, {glyph.width, glyph.rows});
    if (part.empty()) {
        return {};
    }
    return {at.x + part.left, at.x + part.right};
}

// Calls group(first, end, members) for each run [first, end) of the line's glyphs whose columns
// meet, members counting those that draw in the box, and returns true; false, before any call
// for a group, when a glyph reaches back into the columns of a run before its own.
template <typename Group>
bool for_each_group(Point box, const ShapedLine& shaped, Point glyphs_at, Group group) {
    Columns current;
    std::int32_t done_right = std::numeric_limits<std::int32_t>::min();
    std::size_t first = 0;
    std::size_t members = 0;
    for (std::size_t index = 0; index < shaped.glyphs.size(); ++index) {
        const PlacedGlyph& placed = shaped.glyphs[index];
        const Columns columns = columns_of(box, glyph_position(glyphs_at, placed), *placed.glyph);
        if (columns.empty()) {
            continue;
        }
        if (members > 0 && columns.meets(current)) {
            current = {std::min(current.left, columns.left),
                       std::max(current.right, columns.right)};
            ++members;
            if (current.left < done_right) {
                return false;
            }
            continue;
        }
        if (columns.left < done_right || (members > 0 && columns.left < current.left)) {
            return false;
        }
        if (members > 0) {
            group(first, index, members);
            done_right = current.right;
        }
        current = columns;
        first = index;
        members = 1;
    }
    if (members > 0) {
        group(first, shaped.glyphs.size(), members);
    }
    return true;
}

// A glyph drawn in the target itself, cut by the box at at and by the target; each pixel turns
// out as the merge of a text box would leave it, which holds while no other glyph of the line
// touches it.
void draw_glyph_straight(PixelSurface& target, Point at, Point box, Point glyph_at,
                         const Glyph& glyph, Pixel color) {
    const Point origin = at + glyph_at;
    const auto clamp = [](std::int64_t value, std::int32_t low, std::int32_t high) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, low, high));
    };
    Rect part = inside_box(box, glyph_at, {glyph.width, glyph.rows});
    part.left = clamp(-std::int64_t{origin.x}, part.left, part.right);
    part.top = clamp(-std::int64_t{origin.y}, part.top, part.bottom);
    part.right = clamp(std::int64_t{target.width()} - origin.x, part.left, part.right);
    part.bottom = clamp(std::int64_t{target.height()} - origin.y, part.top, part.bottom);
    paint_glyph(target, origin, part, glyph, color, [](Pixel under, Pixel drawn) {
        return drawn == under ? under : static_cast<Pixel>(drawn | OPAQUE_BIT);
    });
}

// The part of the box that the glyphs [first, end) cover.
Rect ink_of(Point box, const ShapedLine& shaped, Point glyphs_at, std::size_t first,
            std::size_t end) {
    Rect ink{box.x, box.y, 0, 0};
    for (std::size_t index = first; index < end; ++index) {
        const PlacedGlyph& placed = shaped.glyphs[index];
        const Point glyph_at = glyph_position(glyphs_at, placed);
        const Rect part = inside_box(box, glyph_at, {placed.glyph->width, placed.glyph->rows});
        if (!part.empty()) {
            ink = {std::min(ink.left, glyph_at.x + part.left),
                   std::min(ink.top, glyph_at.y + part.top),
                   std::max(ink.right, glyph_at.x + part.right),
                   std::max(ink.bottom, glyph_at.y + part.bottom)};
        }
    }
    return ink;
}

// A line without underline whose glyphs overlap only within runs: a glyph alone in its columns
// is drawn in the target, a run of overlapping ones through a text box of its own, as a glyph
// drawn over another blends with what that one drew before the merge.
bool draw_line_straight(RenderSurface& target, Point at, Point box, const ShapedLine& shaped,
                        Pixel color, Point glyphs_at) {
    if (!for_each_group(box, shaped, glyphs_at, [](std::size_t, std::size_t, std::size_t) {})) {
        return false;
    }
    PixelSurface& pixels = *target.target();
    for_each_group(
        box, shaped, glyphs_at, [&](std::size_t first, std::size_t end, std::size_t members) {
            if (members == 1) {
                for (std::size_t index = first; index < end; ++index) {
                    const PlacedGlyph& placed = shaped.glyphs[index];
                    draw_glyph_straight(pixels, at, box, glyph_position(glyphs_at, placed),
                                        *placed.glyph, color);
                }
                return;
            }
            const Rect ink = ink_of(box, shaped, glyphs_at, first, end);
            PixelSurface* scratch = begin_text_box(target, at, box, ink);
            if (scratch == nullptr) {
                return;
            }
            for (std::size_t index = first; index < end; ++index) {
                const PlacedGlyph& placed = shaped.glyphs[index];
                draw_glyph(*scratch, box, glyph_position(glyphs_at, placed), *placed.glyph, color);
            }
            merge_text_box(target, at, ink);
        });
    return true;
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
    draw(target, color, text, at, box_size, h_align, v_align, true);
}

void FontRep::draw_text_boxed(RenderSurface& target, Color color, std::u16string_view text,
                              Point at, Point box_size, HAlignment h_align,
                              VAlignment v_align) const {
    draw(target, color, text, at, box_size, h_align, v_align, false);
}

void FontRep::draw(RenderSurface& target, Color color, std::u16string_view text, Point at,
                   Point box_size, HAlignment h_align, VAlignment v_align, bool straight) const {
    const FontFace* drawn = face();
    if (drawn == nullptr || target.target() == nullptr) {
        return;
    }
    const std::shared_ptr<const ShapedLine> shaped = m_shapes.shaped(*drawn, text);
    const Line line{text, to_rgb565(color), h_align, v_align, m_desc.underline};
    const LinePlace place = place_line(box_size, *drawn, *shaped, line);
    if (straight && !line.underline &&
        draw_line_straight(target, at, box_size, *shaped, line.color, place.glyphs_at)) {
        return;
    }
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
