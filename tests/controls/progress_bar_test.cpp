/*
 * Checks how a progress bar moves its displayed value towards its target and how many pixels it
 * fills for it. The fixture paints the bar into a fresh surface and counts the pixels of its
 * middle row that differ from a background pixel taken while the bar was still empty. The tests
 * set a value, at once or animated, advance the bar by fixed steps and compare both the value and
 * the filled width. Steps of 0.0625 are exact in binary, which allows exact comparisons.
 */
#include "controls/progress_bar.h"

#include "controls/menu_skin.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "skin/container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using testing::pixel_at;

// Bar: 200 x 10 at (20, 100), a divider background under an accent progress picture.
class ProgressBarTest : public testing::MenuSkinTest {
protected:
    ProgressBarTest() {
        m_form.set_visible(true);
        // Must be sampled before a value is set: filled_width() compares with this pixel, and a
        // filled one would turn the count round.
        m_background = middle_row().front();
    }

    // Reads 200 pixels, the bar's width in the skin, so it does not suit a bar that has been given
    // another size.
    std::vector<Pixel> middle_row() {
        RenderSurface frame({240, 320});
        m_bar.paint(frame, m_bar.position());
        const Pixel* row = frame.target()->row(m_bar.position().y + 5) + m_bar.position().x;
        return {row, row + 200};
    }

    // How many pixels of the bar's middle row show something other than the background.
    std::int32_t filled_width() {
        const std::vector<Pixel> row = middle_row();
        return static_cast<std::int32_t>(std::count_if(
            row.begin(), row.end(), [this](Pixel pixel) { return pixel != m_background; }));
    }

    // Frames of exactly dt seconds, as the manual clock gives them.
    void run_frames(int count, double dt) {
        for (int frame = 0; frame < count; ++frame) {
            m_bar.animate(dt);
        }
    }

    Container m_form{m_skin, u"Bars", SkinMode::Form, &m_journal, {0, 0}, {240, 320}};
    ProgressBar m_bar{m_form, u"Bar", SkinMode::Form};
    Pixel m_background = 0;
};

TEST_F(ProgressBarTest, ClampsAndJumpsWithoutAnimation) {
    m_bar.set_value(1.7, false);
    EXPECT_EQ(m_bar.target(), 1.0);
    EXPECT_EQ(filled_width(), 200);
    m_bar.set_value(-1.0, false);
    EXPECT_EQ(m_bar.displayed(), 0.0);
    EXPECT_EQ(filled_width(), 0);
}

// 0.333 of 200 pixels is 66.6, and the fraction is dropped.
TEST_F(ProgressBarTest, DrawsTheTruncatedShare) {
    m_bar.set_value(0.333, false);
    EXPECT_EQ(filled_width(), 66);
}

TEST_F(ProgressBarTest, AnUnchangedValueRaisesNoEvent) {
    m_bar.set_value(0.5, true);
    m_bar.set_value(0.5, true);
    m_bar.set_value(7.0, false);
    m_bar.set_value(1.0, true);
    EXPECT_THAT(m_journal.lines, ElementsAre("state changed Bar", "state changed Bar"));
}

// Seven steps give 0.4375, or 87.5 pixels, drawn as 87; the eighth reaches the target.
TEST_F(ProgressBarTest, GlidesAtTheFullWidthPerSecond) {
    m_bar.set_value(0.5, true);
    EXPECT_EQ(m_bar.displayed(), 0.0);
    run_frames(7, 0.0625);
    EXPECT_EQ(m_bar.displayed(), 0.4375);
    EXPECT_EQ(filled_width(), 87);
    run_frames(1, 0.0625);
    EXPECT_EQ(m_bar.displayed(), 0.5);
    EXPECT_EQ(filled_width(), 100);
}

TEST_F(ProgressBarTest, GlidesBackDown) {
    m_bar.set_value(1.0, false);
    m_bar.set_value(0.75, true);
    run_frames(4, 0.0625);
    EXPECT_EQ(m_bar.displayed(), 0.75);
    EXPECT_EQ(filled_width(), 150);
}

// The third step would lead to 0.3 and stops at 0.25 instead.
TEST_F(ProgressBarTest, DrawsTheStepThatOvershootsAtItsTarget) {
    m_bar.set_value(0.25, true);
    run_frames(2, 0.1);
    EXPECT_EQ(filled_width(), 40);
    run_frames(1, 0.1);
    EXPECT_EQ(m_bar.displayed(), 0.25);
    EXPECT_EQ(filled_width(), 50);
}

TEST_F(ProgressBarTest, WithoutPicturesDarkensWhatLiesUnder) {
    ProgressBar bare(m_form, u"Bare", SkinMode::Form);
    bare.set_value(0.5, false);
    RenderSurface frame({240, 320});
    fill_rect(frame, {0, 0}, {240, 320}, Color{255, 255, 255, 255});
    bare.paint(frame, bare.position());
    const Pixel under = pixel_at(frame, {bare.position().x + 10, bare.position().y + 5});
    // Weight 255 keeps a half and a quarter of the white.
    EXPECT_EQ(under, 0xB5D6);
}

// Half of 100 pixels fills x 20 to 69. A picture kept from the 200-pixel layout would show no edge
// at 70.
TEST_F(ProgressBarTest, ARelayoutRendersAtTheNewSize) {
    m_bar.set_value(0.5, false);
    m_bar.set_placement({20, 100}, {100, 10});
    RenderSurface frame({240, 320});
    m_bar.paint(frame, m_bar.position());
    EXPECT_NE(pixel_at(frame, {20 + 49, 105}), pixel_at(frame, {20 + 50, 105}));
    EXPECT_EQ(pixel_at(frame, {20 + 50, 105}), pixel_at(frame, {20 + 99, 105}));
}

} // namespace
} // namespace pelicardia
