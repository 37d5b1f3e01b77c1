/*
 * Checks the surface that pictures are drawn into: who owns its pixels, how its clip follows its
 * size and how clip scopes nest. A surface is empty, owns padded rows, or is a view of memory that
 * belongs to someone else. The clip restricts what is drawn into a surface, not what is read from
 * it, and resizing is refused while a clip scope is open.
 */
#include "graphics/render_surface.h"

#include "graphics/row_ops.h"
#include "runtime/fatal_error.h"
#include "support/pixels.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using testing::paint;
using testing::pixel_at;
using testing::row_of;

TEST(RenderSurface, StartsEmpty) {
    const RenderSurface surface;
    EXPECT_EQ(surface.target(), nullptr);
    EXPECT_EQ(surface.size(), (Point{0, 0}));
    EXPECT_EQ(surface.clip(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(surface.clip_depth(), 0);
}

TEST(RenderSurface, PadsRowsToWholeWords) {
    const RenderSurface odd(Point{3, 2});
    ASSERT_NE(odd.target(), nullptr);
    // Three pixels take 6 bytes and are padded to 8; four fill 8 exactly.
    EXPECT_EQ(odd.target()->pitch(), 8);
    EXPECT_TRUE(odd.target()->owns_pixels());
    EXPECT_EQ(odd.clip(), (Rect{0, 0, 3, 2}));
    EXPECT_EQ(RenderSurface(Point{4, 1}).target()->pitch(), 8);
}

TEST(RenderSurface, RecreatingAtTheSameSizeKeepsThePixels) {
    RenderSurface surface(Point{4, 3});
    paint(surface, 0x1234);
    const Pixel* pixels = surface.target()->pixels();
    EXPECT_FALSE(surface.recreate({4, 3}));
    EXPECT_EQ(surface.target()->pixels(), pixels);
    EXPECT_EQ(pixel_at(surface, 3, 2), 0x1234);
}

TEST(RenderSurface, RecreatingAtZeroFreesThePixels) {
    RenderSurface surface(Point{4, 3});
    surface.set_clip({1, 1}, {2, 2});
    // Freeing counts as a change only once: the second call finds the surface already empty and
    // returns false.
    EXPECT_TRUE(surface.recreate({0, 0}));
    EXPECT_EQ(surface.size(), (Point{0, 0}));
    EXPECT_EQ(surface.clip(), (Rect{0, 0, 0, 0}));
    EXPECT_FALSE(surface.recreate({0, 0}));
    EXPECT_FALSE(RenderSurface().recreate({0, 0}));
}

TEST(RenderSurface, RecreatingAtANewSizeResetsTheClip) {
    RenderSurface surface(Point{4, 3});
    surface.set_clip({1, 1}, {2, 2});
    EXPECT_TRUE(surface.recreate({6, 5}));
    EXPECT_EQ(surface.size(), (Point{6, 5}));
    EXPECT_EQ(surface.clip(), (Rect{0, 0, 6, 5}));
}

TEST(RenderSurface, ANegativeSizeLeavesItEmpty) {
    RenderSurface surface(Point{4, 3});
    // True, because the old 4 by 3 pixels are gone even though no new ones were made.
    EXPECT_TRUE(surface.recreate({-1, 3}));
    EXPECT_EQ(surface.target(), nullptr);
    EXPECT_EQ(surface.clip(), (Rect{0, 0, 0, 0}));
}

TEST(RenderSurface, AViewDrawsThroughThePitchAndLeavesTheMemoryToItsOwner) {
    std::vector<Pixel> memory(2 * 6, 0);
    // The pitch is in bytes: 12 bytes are six pixels, of which four are visible, so the last two
    // of each row must stay 0.
    PixelSurface padded(4, 2, 12, memory.data());
    {
        // The view ends with this block and the vector is read afterwards; a view that freed its
        // pixels would break memory it does not own.
        RenderSurface view(padded);
        EXPECT_EQ(view.clip(), (Rect{0, 0, 4, 2}));
        RenderSurface source(Point{4, 2});
        paint(source, 0x0F0F);
        draw(source, view, {0, 0}, CopyOp());
    }
    EXPECT_THAT(memory, ElementsAre(0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0, 0, 0x0F0F, 0x0F0F, 0x0F0F,
                                    0x0F0F, 0, 0));
}

TEST(RenderSurfaceDeathTest, ResizingInsideAClipScopeIsFatal) {
    const testing::TemporaryFolder folder; // the fatal error's log stays out of the user's files
    // The exit happens in a child process, so the test itself goes on. A scope restores the saved
    // clip when it closes, and after a resize that clip would describe the old size.
    EXPECT_EXIT(
        {
            RenderSurface surface(Point{4, 4});
            ClipScope scope(surface, {0, 0}, {2, 2});
            surface.recreate({8, 8});
        },
        ::testing::ExitedWithCode(fatal_exit_code),
        "Gluck: Clip is in effect, cannot resize @ RenderSurface::recreate");
}

TEST(RenderSurface, RecreatingAtTheSameSizeInsideAClipScopeIsAllowed) {
    RenderSurface surface(Point{4, 4});
    ClipScope scope(surface, {0, 0}, {2, 2});
    EXPECT_FALSE(surface.recreate({4, 4}));
}

// Both corners are coordinates, the lower right one exclusive; expected lists left, top, right,
// bottom.
struct ClipCase {
    std::string name;
    Point top_left;
    Point bottom_right;
    Rect expected;
};

// Listed by its name, not its bytes.
void PrintTo(const ClipCase& row, std::ostream* out) {
    *out << row.name;
}

class SetClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SetClip, CutsTheRectangleToTheSurface) {
    RenderSurface surface(Point{10, 8});
    surface.set_clip(GetParam().top_left, GetParam().bottom_right);
    EXPECT_EQ(surface.clip(), GetParam().expected);
}

// An empty result collapses to its upper left corner in both directions. WhollyRight starts at
// (12, 2) while its right edge is cut to 10, so the bottom becomes 2 as well, although 4 lies
// inside the surface. WhollyAbove likewise gives up its right edge of 3.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, SetClip,
    ::testing::Values(ClipCase{"Inside", {2, 3}, {5, 6}, {2, 3, 5, 6}},
                      ClipCase{"PartlyOutside", {-4, -1}, {20, 5}, {0, 0, 10, 5}},
                      ClipCase{"WhollyRight", {12, 2}, {15, 4}, {12, 2, 12, 2}},
                      ClipCase{"WhollyAbove", {-5, -9}, {3, -2}, {0, 0, 0, 0}},
                      ClipCase{"Inverted", {6, 6}, {2, 2}, {6, 6, 6, 6}}),
    testing::case_name);

TEST(ClipScope, ReplacesTheClipAndRestoresItOnClosing) {
    RenderSurface surface(Point{10, 8});
    {
        // A scope takes a corner and a size, unlike set_clip with its two corners: (2, 2) and 3 by
        // 3 reach to (5, 5).
        ClipScope outer(surface, {2, 2}, {3, 3});
        EXPECT_EQ(surface.clip(), (Rect{2, 2, 5, 5}));
        {
            // Larger than the outer clip and yet taken whole: a scope replaces the clip instead of
            // intersecting with it.
            ClipScope inner(surface, {0, 0}, {8, 8});
            EXPECT_EQ(surface.clip(), (Rect{0, 0, 8, 8}));
            EXPECT_EQ(surface.clip_depth(), 2);
        }
        EXPECT_EQ(surface.clip(), (Rect{2, 2, 5, 5}));
        EXPECT_EQ(surface.clip_depth(), 1);
    }
    EXPECT_EQ(surface.clip(), (Rect{0, 0, 10, 8}));
    EXPECT_EQ(surface.clip_depth(), 0);
}

TEST(ClipScope, AnEmptyClipStopsAllDrawing) {
    RenderSurface source(Point{4, 4});
    paint(source, 0x1111);
    RenderSurface into(Point{6, 6});
    {
        // The corner (7, 7) lies outside the 6 by 6 surface, so nothing is left of the clip.
        ClipScope scope(into, {7, 7}, {3, 3});
        draw(source, into, {0, 0}, CopyOp());
        draw_scaled(source, into, {0, 0}, {6, 6}, CopyOp());
    }
    for (int y = 0; y < 6; ++y) {
        EXPECT_THAT(row_of(into, y), Each(0));
    }
}

TEST(Draw, CopiesTheWholeSourceNotItsClipWithinTheTargetsClip) {
    RenderSurface source(Point{3, 1});
    paint(source, [](int x, int) { return static_cast<Pixel>(x + 1); });
    source.set_clip({1, 0}, {2, 1});
    RenderSurface into(Point{6, 1});
    ClipScope scope(into, {1, 0}, {4, 1});
    // Source column 0 falls left of the target's clip and is cut. Column 2, value 3, arrives
    // although it lies outside the source's own clip.
    draw(source, into, {0, 0}, CopyOp());
    EXPECT_THAT(row_of(into, 0), ElementsAre(0, 2, 3, 0, 0, 0));
}

TEST(Draw, ASourceWithoutPixelsDrawsNothing) {
    const RenderSurface empty;
    RenderSurface into(Point{2, 2});
    paint(into, 0x4444);
    draw(empty, into, {0, 0}, CopyOp());
    draw_scaled(empty, into, {0, 0}, {2, 2}, CopyOp());
    EXPECT_THAT(row_of(into, 0), Each(0x4444));
}

TEST(Draw, KeyedBlendLetsTheKeyShowThrough) {
    RenderSurface source(Point{3, 1});
    // 0x0020 has the opaque bit set and so replaces the target without blending.
    paint(source, [](int x, int) -> Pixel { return x == 1 ? TRANSPARENT_KEY : 0x0020; });
    RenderSurface into(Point{3, 1});
    paint(into, 0x5555);
    draw(source, into, {0, 0}, KeyedBlendOp(128));
    EXPECT_THAT(row_of(into, 0), ElementsAre(0x0020, 0x5555, 0x0020));
}

} // namespace
} // namespace pelicardia
