/*
 * Checks how rows of pixels are combined and how a blit breaks a picture into row calls. A blit
 * trims its target rectangle to both the clip and the destination, moves the source position by
 * what was cut off, and calls the row operation once for each row left. Scaled blits step through
 * the source in fixed point, where 1024 is one source pixel. A recording operation notes those
 * calls while still copying, so tests can look at arguments and pixels alike.
 */
#include "graphics/row_ops.h"

#include "graphics/pixel_vector.h"
#include "graphics/render_surface.h"
#include "support/pixels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using testing::paint;
using testing::pixel_at;
using testing::row_of;

struct BlendCase {
    std::string name;
    Pixel source;
    Pixel destination;
    std::uint32_t weight;
    Pixel expected;
};

// Listed by its name, not its bytes.
void PrintTo(const BlendCase& row, std::ostream* out) {
    *out << row.name;
}

class KeyedBlend : public ::testing::TestWithParam<BlendCase> {};

// The plain and the scaled path must agree. A step of 1024 from position 0 moves one source pixel
// per target pixel, which is no scaling at all.
TEST_P(KeyedBlend, CombinesOnePixel) {
    const BlendCase& c = GetParam();
    Pixel destination = c.destination;
    KeyedBlendOp(c.weight).row(&destination, &destination + 1, &c.source, 0);
    EXPECT_EQ(destination, c.expected);

    Pixel scaled = c.destination;
    KeyedBlendOp(c.weight).scaled_row(&scaled, &scaled + 1, &c.source, 0, 1024, 0);
    EXPECT_EQ(scaled, c.expected);
}

// The source is added in full to a share of the destination picked by three bits of the weight:
// 0x40 a quarter, 0x80 a half, 0x100 the whole. So 255 gives three quarters, 0x3F none, and 0x240
// the same as 64. Shares are taken per colour: a quarter of 0xFFFF is 7, 15, 7, or 0x39E7. Sums
// may wrap: 0x0841 + 0xFFFF keeps 0x0840. A pixel with bit 0x0020 replaces instead, even if it is
// otherwise the key.
INSTANTIATE_TEST_SUITE_P(
    Pixels, KeyedBlend,
    ::testing::Values(BlendCase{"KeyKeepsDestination", 0xF81F, 0x1234, 64, 0x1234},
                      BlendCase{"KeyWithOpaqueBitReplaces", 0xF81F | 0x0020, 0x1234, 64, 0xF83F},
                      BlendCase{"OpaquePixelReplaces", 0x07E0, 0xFFFF, 255, 0x07E0},
                      BlendCase{"Weight64KeepsAQuarter", 0x0000, 0xFFFF, 64, 0x39E7},
                      BlendCase{"Weight128KeepsAHalf", 0x0000, 0xFFFF, 128, 0x7BEF},
                      BlendCase{"Weight255KeepsThreeQuarters", 0x0001, 0xFFFF, 255,
                                0x7BEF + 0x39E7 + 0x0001},
                      BlendCase{"Weight256AddsTheWholeAndWraps", 0x0841, 0xFFFF, 256, 0x0840},
                      BlendCase{"LowBitsOfTheWeightAreIgnored", 0x0841, 0xFFFF, 0x3F, 0x0841},
                      BlendCase{"HighBitsOfTheWeightAreIgnored", 0x0000, 0xFFFF, 0x240, 0x39E7}),
    testing::case_name);

// Records what each row call received, to see how a blit splits and positions its rows.
class RecordingOp final : public RowOp {
public:
    struct Call {
        std::ptrdiff_t width;
        std::uint16_t row_index;
        // fx and step stay 0 for calls that came through row.
        std::int32_t fx = 0;
        std::int32_t step = 0;
    };

    void row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src,
             std::uint16_t row_index) const override {
        CopyOp().row(dst_begin, dst_end, src, row_index);
        calls.push_back({dst_end - dst_begin, row_index});
    }
    void scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row, std::int32_t fx,
                    std::int32_t step, std::uint16_t src_row_index) const override {
        CopyOp().scaled_row(dst_begin, dst_end, src_row, fx, step, src_row_index);
        calls.push_back({dst_end - dst_begin, src_row_index, fx, step});
    }

    // Mutable because the row functions are const and still have to record.
    mutable std::vector<Call> calls;
};

// Source pixels carry their own coordinates: x + 16 y, never 0.
class Blit : public ::testing::Test {
protected:
    Blit() {
        // The 1 keeps the first pixel apart from the destination's initial 0.
        paint(source, [](int x, int y) { return static_cast<Pixel>(1 + x + 16 * y); });
    }

    Pixel source_pixel(int x, int y) const { return pixel_at(source, x, y); }

    RenderSurface source{Point{5, 4}};
    RenderSurface destination{Point{9, 6}};
    Rect everything{0, 0, 9, 6};
};

TEST_F(Blit, RejectsASourceRectangleThatLeavesTheSource) {
    struct Rejected {
        int sx, sy, w, h;
    };
    // On the 5 by 4 source, 1 + 5 passes the width and 1 + 4 the height. Such a source rectangle
    // is refused whole, whereas a target rectangle that reaches outside is trimmed.
    for (const Rejected r : {Rejected{1, 0, 5, 1}, Rejected{0, 1, 1, 4}, Rejected{-1, 0, 2, 1},
                             Rejected{0, -1, 1, 2}, Rejected{0, 0, 0, 1}, Rejected{0, 0, 1, 0}}) {
        RecordingOp op;
        blit_rows(*destination.target(), 0, 0, r.w, r.h, *source.target(), r.sx, r.sy, everything,
                  op);
        EXPECT_TRUE(op.calls.empty()) << r.sx << " " << r.sy << " " << r.w << " " << r.h;
    }
}

TEST_F(Blit, MakesOneCallPerVisibleRowCountedFromTheFirstDrawn) {
    RecordingOp op;
    // Target row -1 is cut, which leaves three rows. Their index starts at 0 although the first
    // one drawn is source row 1.
    blit_rows(*destination.target(), 2, -1, 4, 4, *source.target(), 1, 0, everything, op);
    ASSERT_EQ(op.calls.size(), 3u);
    for (std::uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(op.calls[i].width, 4);
        EXPECT_EQ(op.calls[i].row_index, i);
    }
}

TEST_F(Blit, ClippingOnTheLeftAndTopShiftsTheSource) {
    // The clip removes two columns and one row, so target (3, 2) shows source (2, 1).
    blit_rows(*destination.target(), 1, 1, 5, 4, *source.target(), 0, 0, Rect{3, 2, 9, 6},
              CopyOp());
    EXPECT_EQ(pixel_at(destination, 2, 1), 0);
    EXPECT_EQ(pixel_at(destination, 3, 1), 0);
    EXPECT_EQ(pixel_at(destination, 2, 2), 0);
    for (int y = 2; y < 5; ++y) {
        for (int x = 3; x < 6; ++x) {
            EXPECT_EQ(pixel_at(destination, x, y), source_pixel(x - 1, y - 1)) << x << "," << y;
        }
    }
}

TEST_F(Blit, ClippingOnTheRightAndBottomCutsTheRows) {
    // From (6, 4) the 9 by 6 target has room for three columns and two rows.
    blit_rows(*destination.target(), 6, 4, 5, 4, *source.target(), 0, 0, everything, CopyOp());
    EXPECT_THAT(row_of(destination, 4), ElementsAre(0, 0, 0, 0, 0, 0, source_pixel(0, 0),
                                                    source_pixel(1, 0), source_pixel(2, 0)));
    EXPECT_EQ(pixel_at(destination, 8, 5), source_pixel(2, 1));
}

TEST_F(Blit, NeverWritesOutsideTheDestinationWhateverTheClip) {
    RecordingOp op;
    // The clip is larger than the target, so the target's own edges must do the cutting: two
    // columns and two rows go, and (0, 0) shows source (2, 2).
    blit_rows(*destination.target(), -2, -2, 5, 4, *source.target(), 0, 0,
              Rect{-100, -100, 100, 100}, op);
    ASSERT_EQ(op.calls.size(), 2u);
    EXPECT_EQ(op.calls[0].width, 3);
    EXPECT_EQ(pixel_at(destination, 0, 0), source_pixel(2, 2));
}

TEST(ScaledBlit, ShrinkingToHalfTakesEveryOtherColumn) {
    RenderSurface source(Point{100, 1});
    paint(source, [](int x, int) { return static_cast<Pixel>(x); });
    RenderSurface destination(Point{50, 1});
    draw_scaled(source, destination, {0, 0}, {50, 1}, CopyOp());
    for (int x = 0; x < 50; ++x) {
        // 100 columns onto 50 give a step of 2048, two source pixels.
        EXPECT_EQ(pixel_at(destination, x, 0), 2 * x);
    }
}

TEST(ScaledBlit, StretchingToTwiceTakesEachColumnTwice) {
    RenderSurface source(Point{100, 1});
    paint(source, [](int x, int) { return static_cast<Pixel>(x); });
    RenderSurface destination(Point{200, 1});
    draw_scaled(source, destination, {0, 0}, {200, 1}, CopyOp());
    for (int x = 0; x < 200; ++x) {
        // The step is 512, half a source pixel: columns 6 and 7 both read source column 3.
        EXPECT_EQ(pixel_at(destination, x, 0), x / 2);
    }
}

TEST(ScaledBlit, AnEmptySourceDrawsNothing) {
    RenderSurface source(Point{4, 3});
    RenderSurface destination(Point{8, 6});
    RecordingOp op;
    // Column 4 plus width 0 still ends on the source's edge, so a bounds check alone would let it
    // pass; the empty size has to be caught for itself. The second call does the same for the
    // height.
    blit_rows_scaled(*destination.target(), 0, 0, 8, 6, *source.target(), 4, 0, 0, 3,
                     Rect{0, 0, 8, 6}, op);
    blit_rows_scaled(*destination.target(), 0, 0, 8, 6, *source.target(), 0, 3, 4, 0,
                     Rect{0, 0, 8, 6}, op);
    EXPECT_TRUE(op.calls.empty());
}

TEST(ScaledBlit, ClippingAdvancesTheFixedPointPositions) {
    RenderSurface source(Point{4, 3});
    paint(source, [](int x, int y) { return static_cast<Pixel>(1 + x + 16 * y); });
    RenderSurface destination(Point{8, 6});
    RecordingOp op;
    // Four columns onto eight give a step of 4 * 1024 / 8 = 512. Two target columns are cut, so fx
    // starts at 1024, source column 1.
    blit_rows_scaled(*destination.target(), -2, -2, 8, 6, *source.target(), 0, 0, 4, 3,
                     Rect{0, 0, 8, 6}, op);
    ASSERT_EQ(op.calls.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(op.calls[i].width, 6);
        EXPECT_EQ(op.calls[i].fx, 2 * 512);
        EXPECT_EQ(op.calls[i].step, 512);
    }
    // Here the index is the source row, unlike in the plain blit: scaled rows 2 to 5 read source
    // rows 1, 1, 2, 2.
    EXPECT_EQ(op.calls[0].row_index, 1);
    EXPECT_EQ(op.calls[3].row_index, 2);
    EXPECT_THAT(row_of(destination, 0), ElementsAre(18, 18, 19, 19, 20, 20, 0, 0));
}

// Every length from none to past two blocks, at every start within a vector: exactly count
// pixels are copied, none beyond.
TEST(CopyPixels, CopiesExactlyTheCountAtAnyLengthAndStart) {
    constexpr std::ptrdiff_t longest = 4 * pixels_per_vector * 2 + pixels_per_vector + 3;
    // The spare vector keeps start + count within the source for every start.
    std::vector<Pixel> source(longest + pixels_per_vector);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<Pixel>(0x1000 + i);
    }
    for (std::ptrdiff_t start = 0; start < pixels_per_vector; ++start) {
        for (std::ptrdiff_t count = 0; count <= longest; ++count) {
            // Untouched places keep 0xABCD, with at least one pixel before the copy and two behind
            // it, so a single pixel too many shows up.
            std::vector<Pixel> destination(source.size() + 2, 0xABCD);
            copy_pixels(destination.data() + 1 + start, source.data() + start, count);
            std::vector<Pixel> expected(destination.size(), 0xABCD);
            std::copy_n(source.begin() + start, count, expected.begin() + 1 + start);
            ASSERT_EQ(destination, expected) << "start " << start << ", count " << count;
        }
    }
}

} // namespace
} // namespace pelicardia
