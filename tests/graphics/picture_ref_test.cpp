/*
 * Draws parts of a small bitmap stretched to other sizes by keeping the borders and repeating the
 * middle, and checks which source pixel lands where. The bitmap is painted so that each pixel
 * value encodes its own position, which lets a drawn row be turned back into source columns. Four
 * points split the region into start, middle and end on each axis: p0 to p1, p1 to p2 and p2 to
 * p3. The later tests cover references that have no picture.
 */
#include "graphics/picture_ref.h"

#include "graphics/render_surface.h"
#include "support/pixels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAreArray;
using testing::paint;
using testing::pixel_at;

// Each bitmap pixel names its own column and row: 1 + x + 16 y (0 is "not drawn").
Pixel mark(int x, int y) {
    // The step of 16 is wider than the 10 columns, so a value can be taken apart again: column 3
    // of row 2 gives 36, and (36 - 1) % 16 is 3.
    return static_cast<Pixel>(1 + x + 16 * y);
}

class NinePart : public ::testing::Test {
protected:
    NinePart() { paint(m_bitmap, mark); }

    const PixelSurface& bitmap() const { return *m_bitmap.target(); }

    // The source columns drawn into row 0 of a target of the given width, -1 where nothing was.
    std::vector<int> columns(int width, Point p0, Point p1, Point p2, Point p3, int scale = 1,
                             int at = 0, int target_width = 0) {
        // A target_width of 0 means the same width as the drawing. Another value allows a drawing
        // that is narrower than its target, even one of width 0.
        RenderSurface target(Point{target_width ? target_width : width, 1});
        draw_nine_part(bitmap(), scale, target, {at, 0}, {width, 1}, p0, p1, p2, p3);
        std::vector<int> drawn;
        for (const Pixel pixel : testing::row_of(target, 0)) {
            drawn.push_back(pixel == 0 ? -1 : (pixel - 1) % 16);
        }
        return drawn;
    }

private:
    RenderSurface m_bitmap{Point{10, 10}};
};

struct SequenceCase {
    std::string name;
    int width;
    int p1;
    int p2;
    std::vector<int> expected;
};

// Listed by its name, not its bytes.
void PrintTo(const SequenceCase& row, std::ostream* out) {
    *out << row.name;
}

// Takes the bitmap and the columns() helper from the fixture and adds only the table row.
class NinePartColumns : public NinePart, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(NinePartColumns, TakesTheBordersOnceAndRepeatsTheMiddle) {
    const SequenceCase& c = GetParam();
    EXPECT_THAT(columns(c.width, {0, 0}, {c.p1, 0}, {c.p2, 0}, {10, 1}),
                ElementsAreArray(c.expected));
}

// When the borders do not fit, one middle pixel stays and the others are shared out, the start
// taking the odd one: width 6 leaves 5, so 3 go to the start and 2 to the end, and width 2 leaves
// 1 for the start. A border cannot give more than it has: with p1 at 1 and width 4, the start
// supplies 1 of the 3 and the end 2.
INSTANTIATE_TEST_SUITE_P(
    Widths, NinePartColumns,
    ::testing::Values(
        SequenceCase{
            "Twenty", 20, 4, 6, {0, 1, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 8, 9}},
        SequenceCase{"NaturalSize", 10, 4, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        SequenceCase{"OneMoreThanTheBorders", 9, 4, 6, {0, 1, 2, 3, 4, 6, 7, 8, 9}},
        SequenceCase{"SixShrinksTheBorders", 6, 4, 6, {0, 1, 2, 4, 8, 9}},
        SequenceCase{"SevenShrinksTheBorders", 7, 4, 6, {0, 1, 2, 4, 7, 8, 9}},
        SequenceCase{"TwoKeepsOneStartPixel", 2, 4, 6, {0, 4}},
        SequenceCase{"OneIsTheMiddle", 1, 4, 6, {4}},
        SequenceCase{"ShortStartGivesTheEndMore", 4, 1, 5, {0, 1, 8, 9}},
        SequenceCase{
            "EmptyMiddleRepeatsItsFirstPixel", 12, 4, 4, {0, 1, 2, 3, 4, 4, 4, 5, 6, 7, 8, 9}}),
    testing::case_name);

// An empty middle normally repeats the column at p1, but here that is column 4, the first one
// outside the region. Column 3 is repeated instead, although the bitmap itself goes on.
TEST_F(NinePart, AnEmptyMiddleAtTheRegionsEndRepeatsTheLastPixelBeforeIt) {
    EXPECT_THAT(columns(6, {0, 0}, {4, 0}, {4, 0}, {4, 1}), ElementsAreArray({0, 1, 2, 3, 3, 3}));
}

TEST_F(NinePart, AnOffsetRegionAtItsNaturalSizeIsCopiedPixelForPixel) {
    RenderSurface target(Point{7, 6});
    // The region spans columns 2 to 8 and rows 3 to 8, which is exactly 7 by 6, so no part is
    // repeated or shrunk.
    draw_nine_part(bitmap(), 1, target, {0, 0}, {7, 6}, {2, 3}, {4, 4}, {6, 7}, {9, 9});
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(pixel_at(target, x, y), mark(x + 2, y + 3)) << x << "," << y;
        }
    }
}

// Whatever the clip, the visible pixels are those of the unclipped drawing at the same places.
TEST_F(NinePart, ClippingKeepsTheTilingPhase) {
    const Point size{23, 17};
    RenderSurface whole(size);
    // The middle is 3 by 5 and has to fill 16 by 12, so its last copies are cut off on both axes.
    // A clip starting at column 4 begins one pixel into a copy and must show source column 4;
    // tiling restarted at the clip would show column 3.
    draw_nine_part(bitmap(), 1, whole, {0, 0}, size, {0, 0}, {3, 2}, {6, 7}, {10, 10});
    for (const Rect clip : {Rect{1, 0, 23, 17}, Rect{4, 3, 20, 15}, Rect{7, 9, 8, 16},
                            Rect{11, 1, 12, 2}, Rect{20, 14, 23, 17}, Rect{0, 0, 2, 1}}) {
        RenderSurface clipped(size);
        clipped.set_clip(clip.top_left(), clip.bottom_right());
        draw_nine_part(bitmap(), 1, clipped, {0, 0}, size, {0, 0}, {3, 2}, {6, 7}, {10, 10});
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const bool inside =
                    x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                // Outside the clip the new surface keeps its zeros, a value that no bitmap pixel
                // has.
                ASSERT_EQ(pixel_at(clipped, x, y), inside ? pixel_at(whole, x, y) : 0)
                    << x << "," << y << " in clip " << clip.left << "," << clip.top;
            }
        }
    }
}

TEST_F(NinePart, DrawingLeftOfTheTargetShowsWhatAnUnclippedDrawShows) {
    const std::vector<int> whole = columns(20, {0, 0}, {4, 0}, {6, 0}, {10, 1});
    for (int shift = 1; shift < 20; ++shift) {
        // The drawing starts at -shift, so target column x shows what column x + shift showed
        // before. Columns past the drawing's end stay untouched and read as -1.
        const std::vector<int> shifted = columns(20, {0, 0}, {4, 0}, {6, 0}, {10, 1}, 1, -shift);
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(shifted[x], x + shift < 20 ? whole[x + shift] : -1) << shift << ":" << x;
        }
    }
}

TEST_F(NinePart, ScaleTwoDoublesEveryPixel) {
    RenderSurface target(Point{20, 20});
    // The points are in units of half a bitmap pixel at this scale, so 20 reaches the end of the
    // 10-pixel bitmap. Both borders are empty and all of it is middle.
    draw_nine_part(bitmap(), 2, target, {0, 0}, {20, 20}, {0, 0}, {0, 0}, {20, 20}, {20, 20});
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(pixel_at(target, x, y), mark(x / 2, y / 2)) << x << "," << y;
        }
    }
}

// Unit u reads bitmap pixel u / 2. The start, units 0 and 1, gives 0, 0; the middle gives 1, 1, 2
// and fills 8 columns; the end, units 5 to 7, gives 2, 3, 3. Rounding the points to whole bitmap
// pixels first would lose the half pixel at the wrap.
TEST_F(NinePart, ScaleTwoTilesBetweenTheDoubledPoints) {
    // The middle, skin units 2-4, ends halfway through bitmap pixel 2 and wraps there.
    EXPECT_THAT(columns(13, {0, 0}, {2, 0}, {5, 0}, {8, 2}, 2),
                ElementsAreArray({0, 0, 1, 1, 2, 1, 1, 2, 1, 1, 2, 3, 3}));
}

TEST_F(NinePart, AnEmptySizeOrARegionOutsideTheBitmapDrawsNothing) {
    EXPECT_THAT(columns(0, {0, 0}, {4, 0}, {6, 0}, {10, 1}, 1, 0, 4), ::testing::Each(-1));
    EXPECT_THAT(columns(8, {0, 0}, {4, 0}, {6, 0}, {11, 1}), ::testing::Each(-1));
    // The bitmap is 20 units wide at scale 2, so a region ending at 11 is inside it, unlike at
    // scale 1 above. The next case goes one unit too far with 21.
    EXPECT_THAT(columns(8, {0, 0}, {4, 0}, {6, 0}, {11, 1}, 2),
                ::testing::Not(::testing::Each(-1)));
    EXPECT_THAT(columns(8, {0, 0}, {4, 0}, {6, 0}, {21, 1}, 2), ::testing::Each(-1));
    EXPECT_THAT(columns(8, {-1, 0}, {4, 0}, {6, 0}, {10, 1}), ::testing::Each(-1));
    // Points that run backwards, with p2 before p1, are refused as well.
    EXPECT_THAT(columns(8, {0, 0}, {6, 0}, {4, 0}, {10, 1}), ::testing::Each(-1));

    RenderSurface target(Point{8, 4});
    draw_nine_part(bitmap(), 1, target, {0, 0}, {8, 0}, {0, 0}, {4, 4}, {6, 6}, {10, 10});
    EXPECT_THAT(testing::row_of(target, 0), ::testing::Each(0));
}

TEST(PictureRef, ADefaultReferenceDrawsNothingAndHasNoSize) {
    const PictureRef ref;
    EXPECT_EQ(ref.natural_size(), (Point{0, 0}));
    // picture() is dereferenced without a check: a default reference still holds a picture, one of
    // size zero.
    EXPECT_EQ(ref.picture()->size(), (Point{0, 0}));
    RenderSurface target(Point{4, 4});
    paint(target, 0x1234);
    ref.draw(target, {0, 0}, {4, 4});
    EXPECT_THAT(testing::row_of(target, 0), ::testing::Each(0x1234));
}

TEST(PictureRef, AllDefaultReferencesShareOneNullPicture) {
    // Both temporaries live until the comparison is done, so equal addresses can only mean one
    // shared object and not memory used a second time.
    EXPECT_EQ(PictureRef().picture().get(), PictureRef().picture().get());
}

} // namespace
} // namespace pelicardia
