#include "graphics/font_face.h"
#include "graphics/text_layout.h"
#include "graphics/text_shape_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

class TextShapeCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        face = FontFace::open({u"DejaVu Sans", -16, false, false});
        ASSERT_NE(face, nullptr);
    }

    static std::vector<std::uint32_t> ids_of(const ShapedLine& line) {
        std::vector<std::uint32_t> ids;
        for (const PlacedGlyph& glyph : line.glyphs) {
            ids.push_back(glyph.glyph_id);
        }
        return ids;
    }

    std::unique_ptr<FontFace> face;
};

// Kept or shaped anew, a line comes back as shaping gives it, whatever texts came between; the
// Hebrew line checks that a kept right-to-left line keeps its direction.
TEST_F(TextShapeCacheTest, AKeptLineIsTheLineShaped) {
    TextShapeCache cache(4);
    const std::vector<std::u16string> lines = {u"Anna Berg", u"\u05E9\u05DC\u05D5\u05DD abc",
                                               u"Zo\u0308e", u"", u"Anna"};
    for (int round = 0; round < 2; ++round) {
        for (const std::u16string& line : lines) {
            const ShapedLine expected = shape_line(*face, line);
            const std::shared_ptr<const ShapedLine> kept = cache.shaped(*face, line);
            const ShapedLine& got = *kept;
            EXPECT_EQ(ids_of(got), ids_of(expected)) << round;
            EXPECT_EQ(got.width, expected.width) << round;
            EXPECT_EQ(got.right_to_left, expected.right_to_left) << round;
            ASSERT_EQ(got.glyphs.size(), expected.glyphs.size());
            for (std::size_t i = 0; i < got.glyphs.size(); ++i) {
                EXPECT_EQ(got.glyphs[i].x, expected.glyphs[i].x);
                EXPECT_EQ(got.glyphs[i].glyph, expected.glyphs[i].glyph);
            }
        }
    }
}

// Full, the cache lets go of the line used longest ago, not the one put in first.
TEST_F(TextShapeCacheTest, TheLineUsedLongestAgoGoesFirst) {
    TextShapeCache cache(3);
    cache.shaped(*face, u"one");
    cache.shaped(*face, u"two");
    cache.shaped(*face, u"three");
    cache.shaped(*face, u"one");
    cache.shaped(*face, u"four");
    EXPECT_TRUE(cache.holds(u"one"));
    EXPECT_FALSE(cache.holds(u"two"));
    EXPECT_TRUE(cache.holds(u"three"));
    EXPECT_TRUE(cache.holds(u"four"));
    for (int i = 0; i < 100; ++i) {
        cache.shaped(*face, u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    }
    // The last three of the hundred: i = 99, 98, 97; i = 96 went.
    EXPECT_TRUE(cache.holds(u"row vd"));
    EXPECT_TRUE(cache.holds(u"row td"));
    EXPECT_FALSE(cache.holds(u"row sd"));
    EXPECT_FALSE(cache.holds(u"one"));
}

TEST_F(TextShapeCacheTest, ACacheOfNoLinesStillShapes) {
    TextShapeCache cache(0);
    EXPECT_EQ(cache.shaped(*face, u"Anna")->width, shape_line(*face, u"Anna").width);
    EXPECT_FALSE(cache.holds(u"Anna"));
}

} // namespace
} // namespace pelicardia
