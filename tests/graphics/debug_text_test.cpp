/*
 * Draws fixed-size text into small surfaces and reads it back as cells of 8 by 16 pixels. Each
 * test first paints the surface in one background colour, because a pixel counts as drawn when it
 * differs from that colour. The tests cover where drawing starts and stops at the edges, which
 * colours are written, and whether the glyphs can be told apart.
 */
#include "graphics/debug_text.h"

#include "graphics/render_surface.h"
#include "support/pixels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using testing::paint;
using testing::pixel_at;

// The text colour has to differ from this one, or cell() would read a drawn glyph as blank.
constexpr Pixel background = 0x1111;
constexpr Pixel green = 0x07E0;

// The glyph drawn in a cell, as 16 rows of 8 bits.
std::vector<int> cell(const RenderSurface& surface, int x, int y) {
    std::vector<int> rows;
    for (int row = 0; row < 16; ++row) {
        int bits = 0;
        for (int column = 0; column < 8; ++column) {
            if (pixel_at(surface, x + column, y + row) != background) {
                // The leftmost pixel becomes the highest bit: ink in columns 0 and 7 alone gives
                // 0x81.
                bits |= 0x80 >> column;
            }
        }
        rows.push_back(bits);
    }
    return rows;
}

// Looks only at whole cells on a grid that starts at the top left corner. Text at another offset
// is seen as far as it reaches into rows 0 to 15, but its pieces may count as more or fewer cells
// than were drawn.
int cells_drawn(const RenderSurface& surface) {
    const Point size = surface.size();
    int drawn = 0;
    for (int x = 0; x + 8 <= size.x; x += 8) {
        if (cell(surface, x, 0) != std::vector<int>(16, 0)) {
            ++drawn;
        }
    }
    return drawn;
}

// from_right is the distance in pixels from the start of the text to the right edge of the
// surface.
struct EdgeCase {
    std::string name;
    int from_right;
    int expected_cells;
};

// Listed by its name, not its bytes.
void PrintTo(const EdgeCase& row, std::ostream* out) {
    *out << row.name;
}

class DebugTextAtTheRightEdge : public ::testing::TestWithParam<EdgeCase> {};

// Eight letters are asked for each time, more than fit. From 7 pixels before the edge the first
// cell would end at 65 of 64, so none is drawn; from 16 the text starts at 48 and exactly two
// cells fit.
TEST_P(DebugTextAtTheRightEdge, DrawsOnlyWholeCellsAndStopsAtTheFirstThatDoesNotFit) {
    RenderSurface surface(Point{64, 16});
    paint(surface, background);
    draw_debug_text(*surface.target(), 64 - GetParam().from_right, 0, "HHHHHHHH", green);
    // Cells start at multiples of 8 from the right edge here, so count from there.
    int drawn = 0;
    for (int x = 64 - GetParam().from_right; x + 8 <= 64; x += 8) {
        drawn += cell(surface, x, 0) != std::vector<int>(16, 0);
    }
    EXPECT_EQ(drawn, GetParam().expected_cells);
    // With 7 pixels left the loop above has no whole cell to look at and yields 0 whatever was
    // drawn. Counting changed pixels over the whole surface is what shows that no partial glyph
    // appeared.
    int changed = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) {
            changed += pixel_at(surface, x, y) != background;
        }
    }
    EXPECT_EQ(changed > 0, GetParam().expected_cells > 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, DebugTextAtTheRightEdge,
                         ::testing::Values(EdgeCase{"SevenLeft", 7, 0}, EdgeCase{"EightLeft", 8, 1},
                                           EdgeCase{"SixteenLeft", 16, 2}),
                         testing::case_name);

TEST(DebugText, DrawsNothingAtANegativePositionOrBelowTheBottom) {
    RenderSurface surface(Point{32, 20});
    paint(surface, background);
    draw_debug_text(*surface.target(), -1, 0, "HH", green);
    draw_debug_text(*surface.target(), 0, -1, "HH", green);
    // A cell is 16 rows high: from row 5 it would end at 21 of 20 and is refused, while from row
    // 4, below, it ends exactly at 20 and is drawn.
    draw_debug_text(*surface.target(), 0, 5, "HH", green);
    EXPECT_EQ(cells_drawn(surface), 0);
    draw_debug_text(*surface.target(), 0, 4, "HH", green);
    // Column 8 holds the second letter, so this also shows that the text went on past its first
    // cell.
    EXPECT_NE(cell(surface, 8, 4), std::vector<int>(16, 0));
}

TEST(DebugText, WritesSetBitsInTheColourAndLeavesTheRest) {
    RenderSurface surface(Point{8, 16});
    paint(surface, background);
    draw_debug_text(*surface.target(), 0, 0, "A", green);
    std::set<Pixel> seen;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            seen.insert(pixel_at(surface, x, y));
        }
    }
    // Equality with exactly two colours rules out blended shades, and also a filled cell in which
    // the background is gone.
    EXPECT_EQ(seen, (std::set<Pixel>{background, green}));
}

// Each byte value from 1 to 255 is drawn alone on a freshly painted cell. Going through char makes
// the codes from 128 up reach the drawing as single bytes, even where char is signed.
TEST(DebugText, EveryCharacterButTheBlanksHasAGlyphOfItsOwn) {
    RenderSurface surface(Point{8, 16});
    std::set<std::vector<int>> glyphs;
    for (int code = 1; code < 256; ++code) {
        paint(surface, background);
        draw_debug_text(*surface.target(), 0, 0, std::string(1, static_cast<char>(code)), green);
        const std::vector<int> glyph = cell(surface, 0, 0);
        if (code == ' ' || code == 0xFF) {
            EXPECT_EQ(glyph, std::vector<int>(16, 0)) << code;
        } else {
            // insert() reports false when an earlier code already produced the same 16 rows, so a
            // repeated glyph is reported at the second of the two codes.
            EXPECT_TRUE(glyphs.insert(glyph).second) << "glyph " << code << " is not its own";
        }
    }
}

} // namespace
} // namespace pelicardia
