/*
 * Checks the skin of the loading screen: its layout on several screens, the pictures of its
 * spinner and bar, and that the spinner's frames differ. The tests load m_skin for a screen and
 * then ask panel_form for the form shown inside panelAnimation, which holds both the spinner and
 * the bar. That name is read again after each load because the layout depends on the screen.
 * Positions are checked against the form or panel that contains the control.
 */
#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "platform/text.h"
#include "skin/skin.h"
#include "skin_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {
namespace {

using testing::screen;

// The skin that the program ships, as the build leaves it in the program folder.
std::u16string loading_skin() {
    return platform::utf8_to_utf16(PELICARDIA_LOADING_SKIN);
}

struct ScreenRow {
    const char* name;
    ScreenInfo screen;
    Point form_size;
};

// The form normally fills the screen. The last row is the exception: 480 by 800 at 192 dpi is 240
// by 400 in 96 dpi units, so the 240 by 320 layout is used and doubled to 480 by 640.
const std::vector<ScreenRow> screen_rows = {
    {"phone", screen(480, 800, 96), {480, 800}},
    {"small", screen(240, 320, 96), {240, 320}},
    {"keypad", screen(176, 220, 96), {176, 220}},
    {"phone at 192 dpi", screen(960, 1600, 192), {960, 1600}},
    {"small at 192 dpi", screen(480, 640, 192), {480, 640}},
    {"phone size at 192 dpi takes the small layout doubled", screen(480, 800, 192), {480, 640}},
};

// The position of a name matches its number, which the comparison of frames relies on when it
// reports a pair.
constexpr std::array<std::u16string_view, 4> frame_names = {u"Frame0", u"Frame1", u"Frame2",
                                                            u"Frame3"};

class LoadingSkinTest : public ::testing::Test {
protected:
    void expect_inside(std::u16string_view form, std::u16string_view control, Point bounds) {
        testing::expect_inside(m_skin, form, control, bounds);
    }

    std::u16string panel_form() const {
        return m_skin.get_string(u"Loading", u"panelAnimation", u"FormTemplate", u"");
    }

    Skin m_skin;
};

TEST_F(LoadingSkinTest, LaysOutTheNameSpinnerAndBarOnEveryScreen) {
    for (const ScreenRow& row : screen_rows) {
        SCOPED_TRACE(row.name);
        m_skin.load(loading_skin(), row.screen);
        ASSERT_EQ(m_skin.get_form_point(u"Loading", u"Size", {}), row.form_size);
        expect_inside(u"Loading", u"panelAnimation", row.form_size);
        // The title is found by position, not by name, so there must be exactly one auto control.
        // ASSERT keeps the lines below from asking for index 0 of an empty list.
        ASSERT_EQ(m_skin.auto_control_count(u"Loading"), 1);
        EXPECT_EQ(m_skin.auto_control_at(u"Loading", 0).second, u"Auto.Button");
        expect_inside(u"Loading", m_skin.auto_control_at(u"Loading", 0).first, row.form_size);

        // The panel's form follows the same screen, so it matches the panel.
        const std::u16string content = panel_form();
        ASSERT_FALSE(content.empty());
        // The panel's size serves as the bounds for the spinner and the bar, whose positions count
        // from the panel's own form.
        const Point panel = m_skin.get_point(u"Loading", u"panelAnimation", u"Size", {});
        EXPECT_EQ(m_skin.get_form_point(content, u"Size", {}), panel);
        expect_inside(content, u"btnAnimation", panel);
        expect_inside(content, u"progressAnimation", panel);
        // A thin line, not a block.
        const Point bar = m_skin.get_point(content, u"progressAnimation", u"Size", {});
        // The height may be at most a tenth of the width: a bar 200 wide can be up to 20 high.
        EXPECT_LE(bar.y * 10, bar.x);
    }
}

TEST_F(LoadingSkinTest, SpinnerFramesAndBarPicturesAreDrawnPictures) {
    for (const ScreenRow& row : screen_rows) {
        SCOPED_TRACE(row.name);
        m_skin.load(loading_skin(), row.screen);
        const std::u16string content = panel_form();
        for (const std::u16string_view name : frame_names) {
            SCOPED_TRACE(testing::narrow(name));
            const PictureRef frame = m_skin.get_picture(content, u"btnAnimation", name, {});
            EXPECT_GT(frame.natural_size().x, 0);
            EXPECT_GT(frame.natural_size().y, 0);
            // Looks at the bitmap behind the reference as well, since the size checked above
            // belongs to the reference.
            EXPECT_NE(frame.picture()->size(), (Point{0, 0}));
        }
        for (const std::u16string_view name : {u"Background", u"Progress"}) {
            SCOPED_TRACE(testing::narrow(name));
            const PictureRef picture = m_skin.get_picture(content, u"progressAnimation", name, {});
            EXPECT_GT(picture.natural_size().x, 0);
            EXPECT_GT(picture.natural_size().y, 0);
        }
    }
}

// Frames that looked alike would show a spinner standing still.
TEST_F(LoadingSkinTest, EverySpinnerFrameDiffersFromTheOthers) {
    m_skin.load(loading_skin(), screen(480, 800, 96));
    const std::u16string content = panel_form();
    std::array<RenderSurface, frame_names.size()> drawn;
    for (std::size_t i = 0; i < frame_names.size(); ++i) {
        render_to(m_skin.get_picture(content, u"btnAnimation", frame_names[i], {}), drawn[i]);
    }
    // Compares sizes before pixels, because std::equal reads as many pixels from the second row as
    // the first one has. Surfaces of different size count as different, and one unequal row
    // settles the answer.
    const auto same = [](const RenderSurface& a, const RenderSurface& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::int32_t y = 0; y < a.size().y; ++y) {
            const Pixel* row_a = a.target()->row(y);
            const Pixel* row_b = b.target()->row(y);
            if (!std::equal(row_a, row_a + a.size().x, row_b)) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // Starting at i + 1 compares each pair once, six pairs for four frames, and keeps a frame
        // from being compared with itself, which would fail.
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            EXPECT_FALSE(same(drawn[i], drawn[j])) << "Frame" << i << " and Frame" << j;
        }
    }
}

} // namespace
} // namespace pelicardia
