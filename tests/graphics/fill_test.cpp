/*
 * Checks the conversion of colours to 16-bit pixels and the two operations that write them into a
 * rectangle: a plain fill, and a shade that weakens what is there and adds a colour. Both handle
 * neighbouring pixels in pairs where they can and singly at the ends, so the cases vary where a
 * span begins and ends. Surfaces are painted beforehand, which makes a write outside the rectangle
 * visible.
 */
#include "graphics/fill.h"

#include "graphics/render_surface.h"
#include "support/pixels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pelicardia {
namespace {

using testing::paint;
using testing::pixel_at;
using testing::row_of;

constexpr Pixel background = 0x1082;

// Red and blue keep their top 5 bits and green its top 6. In the first case 0xFF gives 31, 0x80
// gives 32 and 0x07 gives 0, so the pixel is 0xF800 + 0x0400 = 0xFC00. Rounding would have turned
// 0x07 into 1.
TEST(ToRgb565, TruncatesEachChannelAndIgnoresAlpha) {
    EXPECT_EQ(to_rgb565(Color{0xFF, 0x80, 0x07, 0x00}), 0xFC00);
    EXPECT_EQ(to_rgb565(Color{0x07, 0x03, 0xFF, 0xFF}), 0x001F);
    EXPECT_EQ(to_rgb565(Color::from_value(0xFF0000FF)), 0xF800);
}

// The columns run from begin up to, but not including, end.
struct SpanCase {
    std::string name;
    int begin;
    int end;
};

// Listed by its name, not its bytes.
void PrintTo(const SpanCase& row, std::ostream* out) {
    *out << row.name;
}

class FillSpan : public ::testing::TestWithParam<SpanCase> {};

// Odd and even ends take the single-pixel and pair paths; each must write exactly its span.
TEST_P(FillSpan, WritesExactlyTheSpanOnEveryRow) {
    const SpanCase& span = GetParam();
    RenderSurface surface(Point{11, 3});
    paint(surface, background);
    // Rows 1 and 2 are filled and row 0 is left as a guard. The second argument is a size, hence
    // the subtraction.
    fill_rect(surface, {span.begin, 1}, {span.end - span.begin, 2}, Color{0xFF, 0xFF, 0xFF, 0});
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 11; ++x) {
            const bool inside = y >= 1 && x >= span.begin && x < span.end;
            EXPECT_EQ(pixel_at(surface, x, y), inside ? 0xFFFF : background) << x << "," << y;
        }
    }
}

// Pairs start at even columns. From 3 to 8 there is a single pixel 3 and then the pairs 4-5 and
// 6-7; from 1 to 10 there is a single pixel 1 and then four pairs; the whole row of 11 ends with a
// single pixel 10.
INSTANTIATE_TEST_SUITE_P(Spans, FillSpan,
                         ::testing::Values(SpanCase{"OddToEven", 3, 8}, SpanCase{"OddAlone", 3, 4},
                                           SpanCase{"EvenAlone", 4, 5}, SpanCase{"EvenToOdd", 2, 9},
                                           SpanCase{"OddToOdd", 1, 10},
                                           SpanCase{"WholeOddRow", 0, 11}),
                         testing::case_name);

TEST(FillRect, StaysInsideTheClip) {
    RenderSurface surface(Point{6, 4});
    paint(surface, background);
    // The second corner is exclusive, so columns 1 to 3 and rows 1 and 2 stay open. The fill below
    // begins outside the surface on the top and left and runs past it on the other sides.
    surface.set_clip({1, 1}, {4, 3});
    fill_rect(surface, {-10, -10}, {100, 100}, Color{0, 0, 0xFF, 0});
    EXPECT_THAT(row_of(surface, 0), ::testing::Each(background));
    EXPECT_THAT(row_of(surface, 1),
                ::testing::ElementsAre(background, 0x001F, 0x001F, 0x001F, background, background));
    EXPECT_THAT(row_of(surface, 3), ::testing::Each(background));
}

// A negative extent has to count as empty just like zero, and must not be taken as a span running
// backwards.
TEST(FillRect, AnEmptySizeDrawsNothing) {
    RenderSurface surface(Point{4, 4});
    paint(surface, background);
    fill_rect(surface, {1, 1}, {0, 2}, Color{0xFF, 0xFF, 0xFF, 0});
    fill_rect(surface, {1, 1}, {2, -1}, Color{0xFF, 0xFF, 0xFF, 0});
    for (int y = 0; y < 4; ++y) {
        EXPECT_THAT(row_of(surface, y), ::testing::Each(background));
    }
}

// level is the number of quarters of the old pixel that are kept, from 0 to 4; color is added on
// top of them.
struct ShadeCase {
    std::string name;
    int level;
    Color color;
    Pixel under;
    Pixel expected;
};

// Listed by its name, not its bytes.
void PrintTo(const ShadeCase& row, std::ostream* out) {
    *out << row.name;
}

class ShadeRect : public ::testing::TestWithParam<ShadeCase> {};

// Pixels 1 and 4 are single, 2 and 3 a pair: both paths must agree.
TEST_P(ShadeRect, WeighsEveryPixelAlike) {
    const ShadeCase& c = GetParam();
    RenderSurface surface(Point{6, 1});
    paint(surface, c.under);
    shade_rect(surface, {1, 0}, {4, 1}, c.color, c.level);
    EXPECT_THAT(row_of(surface, 0), ::testing::ElementsAre(c.under, c.expected, c.expected,
                                                           c.expected, c.expected, c.under));
}

// Quarters are truncated per channel and then summed. For white, a quarter is 7, 15, 7 and a half
// is 15, 31, 15, so three quarters give 22, 46, 22, one less per channel than scaling by 3/4 at
// once. In the last case 0x8410 is 16, 32, 16; its quarter 4, 8, 4 is 0x2104, and the colour adds
// one step to each channel.
INSTANTIATE_TEST_SUITE_P(
    Levels, ShadeRect,
    ::testing::Values(ShadeCase{"QuarterOfWhite", 1, Color{}, 0xFFFF, 0x39E7},
                      ShadeCase{"HalfOfWhite", 2, Color{}, 0xFFFF, 0x7BEF},
                      ShadeCase{"ThreeQuartersOfWhite", 3, Color{}, 0xFFFF, 0x7BEF + 0x39E7},
                      ShadeCase{"WholeKeepsThePixel", 4, Color{}, 0x1234, 0x1234},
                      ShadeCase{"NoneLeavesTheColour", 0, Color{0, 0xFF, 0, 0}, 0xFFFF, 0x07E0},
                      ShadeCase{"ColourIsAdded", 1, Color{0x08, 0x04, 0x08, 0}, 0x8410,
                                0x2104 + 0x0821}),
    testing::case_name);

// The addition is done on both pixels at once: 0xFFFFFFFF + 0x08000800 leaves 0x080007FF. The low
// half, the left pixel, wraps to 0x07FF, and its carry makes the right one 0x0800 instead of
// 0x07FF. Channels are not clamped, so a colour too bright for the level wraps round.
TEST(ShadeRect, APairIsOneWordSoALowCarryReachesTheHighPixel) {
    RenderSurface surface(Point{2, 1});
    paint(surface, 0xFFFF);
    shade_rect(surface, {0, 0}, {2, 1}, Color{0x08, 0, 0, 0}, 4);
    EXPECT_THAT(row_of(surface, 0), ::testing::ElementsAre(0x07FF, 0x0800));
}

} // namespace
} // namespace pelicardia
