/*
 * Compares rows drawn by draw_row, pixel for pixel, with rows the tests compose by hand from the
 * same list's pictures and fonts. Because both sides read the same skin, a difference comes from
 * the placing, the order or the colour of the texts and not from the look of the skin. The lists
 * are built over the fixture's form and paint straight into a RenderSurface, without a running
 * window. Two further tests look at which text wins where two overlap, and at the icon column of a
 * doubled skin.
 */
#include "screens/row_list.h"

#include "controls/list_skin.h"
#include "graphics/font.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "platform/text.h"
#include "skin/container.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace pelicardia {
namespace {

// Rows drawn straight by the tests.
class TextRows final : public RowList {
public:
    TextRows(Container& form, std::u16string name) : RowList(form, std::move(name), false) {}

    // Stays empty: the tests call draw_row with an index of their own, so no row comes from the
    // list's items.
    void render_item(std::int32_t, RenderSurface&, Point, Point, bool, bool) override {}
    std::int32_t item_count() const override { return 0; }

    using RowList::draw_row;
};

// The colours of the expected texts, black for the top line and grey for the small label. The
// skin's own text colours have to agree with them.
constexpr Color black{0, 0, 0, 255};
constexpr Color grey{128, 128, 128, 255};

// Both coordinates must lie inside the surface, as they are not checked here.
Pixel pixel_at(const RenderSurface& surface, std::int32_t x, std::int32_t y) {
    return surface.target()->row(y)[x];
}

// Pixel for pixel; the first difference.
::testing::AssertionResult same_pixels(const RenderSurface& expected, const RenderSurface& actual) {
    // The bounds are those of the actual surface, so the expected one must be at least as large.
    // The scan goes line by line, so the difference told is the leftmost of the topmost line that
    // differs.
    for (std::int32_t y = 0; y < actual.size().y; ++y) {
        for (std::int32_t x = 0; x < actual.size().x; ++x) {
            if (pixel_at(expected, x, y) != pixel_at(actual, x, y)) {
                return ::testing::AssertionFailure() << "first difference at " << x << ", " << y;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class RowListTest : public testing::ListSkinTest {
protected:
    // The lists are locals of the tests and register with this form, so it has to outlive them; as
    // a member of the fixture it does.
    Container m_form{m_skin, u"Lists", SkinMode::Form, &m_events, {0, 0}, {240, 320}};
};

struct LayoutCase {
    const char* name;
    const char16_t* control;
    std::int32_t index;
    const char16_t* background; // the row look the index has
    Point box;                  // the text box inside the row of 240 x 40
    Point box_size;
};

// The parameter comes in through WithParamInterface because RowListTest already brings the
// ::testing::Test base; TestWithParam would add a second one.
class RowLayoutTest : public RowListTest, public ::testing::WithParamInterface<LayoutCase> {};

// The caption, the bold and the normal text follow each other from the box's left; the small
// label stands 2 pixels to the right, on the box's lower edge.
TEST_P(RowLayoutTest, LaysTheTextsOutInTheTextBox) {
    TextRows list(m_form, GetParam().control);
    RenderSurface actual({240, 40});
    list.draw_row(GetParam().index, actual, {0, 0}, {240, 40}, false, false,
                  {.caption = u"To: ", .bold = u"Ann", .normal = u" Lee", .small = u"mobile"});

    const FontHandle font = list.get_font(u"ItemNormal", default_font());
    const FontHandle bold = list.get_font(u"Bold", default_font());
    // The measured widths place the pieces: the bold text starts at x + caption_width and the
    // normal text bold_width further on. The gaps between the words are the spaces inside the
    // strings, so they are measured with them.
    const std::int32_t caption_width = font->measure_text(u"To: ").x;
    const std::int32_t bold_width = bold->measure_text(u"Ann").x;
    const auto [x, y] = GetParam().box;
    const auto [width, height] = GetParam().box_size;
    RenderSurface expected({240, 40});
    list.get_picture(GetParam().background, PictureRef()).draw(expected, {0, 0}, {240, 40});
    // The label is drawn before the top line, since the order decides the pixels where they
    // overlap. Its box keeps the full width and is merely shifted by 2.
    list.get_font(u"Small", default_font())
        ->draw_text(expected, grey, u"mobile", {x + 2, y}, {width, height}, HAlignment::LEFT,
                    VAlignment::BOTTOM);
    font->draw_text(expected, black, u"To: ", {x, y}, {width, height}, HAlignment::LEFT,
                    VAlignment::TOP);
    // The width shrinks by as much as the start moves, so the box still ends at x + width, the
    // right edge of the whole text box.
    bold->draw_text(expected, black, u"Ann", {x + caption_width, y},
                    {width - caption_width, height}, HAlignment::LEFT, VAlignment::TOP);
    font->draw_text(expected, black, u" Lee", {x + caption_width + bold_width, y},
                    {width - caption_width - bold_width, height}, HAlignment::LEFT,
                    VAlignment::TOP);
    EXPECT_TRUE(same_pixels(expected, actual));
}

// In the second case the box leaves 240 - 34 - 200 = 6 pixels at the right and 40 - 2 - 35 = 3
// below. The case names become test names, so they may hold no spaces.
INSTANTIATE_TEST_SUITE_P(Layouts, RowLayoutTest,
                         ::testing::Values(LayoutCase{"WithoutInsetsTheTopLineStartsAtTheRowsLeft",
                                                      u"FlatRows",
                                                      0,
                                                      u"ItemNormal",
                                                      {0, 0},
                                                      {240, 40}},
                                           LayoutCase{"BordersAndTheIconColumnMoveTheBox",
                                                      u"Rows",
                                                      1,
                                                      u"ItemNormalOdd",
                                                      {34, 2},
                                                      {200, 35}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowListTest, WithoutCaptionAndBoldTheNormalTextStartsAtTheBoxLeft) {
    TextRows list(m_form, u"Rows");
    RenderSurface actual({240, 40});
    // Index 0 has the ItemNormal background, unlike index 1 of the same list above. The empty
    // caption and bold text add no width, so the text starts at 34, 2.
    list.draw_row(0, actual, {0, 0}, {240, 40}, false, false, {.normal = u"Hello"});
    RenderSurface expected({240, 40});
    list.get_picture(u"ItemNormal", PictureRef()).draw(expected, {0, 0}, {240, 40});
    list.get_font(u"ItemNormal", default_font())
        ->draw_text(expected, black, u"Hello", {34, 2}, {200, 35}, HAlignment::LEFT,
                    VAlignment::TOP);
    EXPECT_TRUE(same_pixels(expected, actual));
}

// In a row lower than two lines the two overlap: where both are solid, the caption's black
// covers the label's grey.
TEST_F(RowListTest, TheTopLineIsDrawnOverTheSmallLabel) {
    TextRows list(m_form, u"FlatRows");
    const Point row = {240, 14};
    // The two rows with one text tell which pixels each text paints; the third shows which of them
    // stays.
    RenderSurface small_only(row);
    RenderSurface caption_only(row);
    RenderSurface both(row);
    list.draw_row(0, small_only, {0, 0}, row, false, false, {.small = u"gggggggg"});
    list.draw_row(0, caption_only, {0, 0}, row, false, false, {.caption = u"MMMMMMMM"});
    list.draw_row(0, both, {0, 0}, row, false, false,
                  {.caption = u"MMMMMMMM", .small = u"gggggggg"});
    int overlaps = 0;
    for (std::int32_t y = 0; y < row.y; ++y) {
        for (std::int32_t x = 0; x < row.x; ++x) {
            // Half-covered edge pixels are blends with what lies beneath, so just the pixels in
            // the full text colour are compared. The opaque bit is masked out to leave the bare
            // colour, which is 0 for black.
            const bool solid_caption = (pixel_at(caption_only, x, y) & ~OPAQUE_BIT) == 0;
            const bool solid_label = pixel_at(small_only, x, y) == (to_rgb565(grey) | OPAQUE_BIT);
            if (solid_caption && solid_label) {
                ++overlaps;
                EXPECT_EQ(pixel_at(both, x, y), pixel_at(caption_only, x, y)) << x << ", " << y;
            }
        }
    }
    // Without a shared pixel the loop would have compared nothing and the test would pass for no
    // reason.
    EXPECT_GT(overlaps, 0) << "the texts do not overlap";
}

// A doubled skin doubles the icon column with the borders, so the text keeps its place.
TEST_F(RowListTest, TheIconColumnGrowsWithTheSkinScale) {
    // This list is built before the skin is loaded again and must still answer 30 afterwards. The
    // doubled one needs a form of its own, made after the load.
    const TextRows normal(m_form, u"Rows");
    m_skin.load(platform::utf8_to_utf16(PELICARDIA_LIST_SKIN), {{480, 640}, 192});
    Container doubled_form{m_skin, u"Lists", SkinMode::Form, &m_events, {0, 0}, {480, 640}};
    const TextRows doubled(doubled_form, u"Rows");
    EXPECT_EQ(normal.icon_width(), 30);
    EXPECT_EQ(doubled.icon_width(), 2 * normal.icon_width());
}

} // namespace
} // namespace pelicardia
