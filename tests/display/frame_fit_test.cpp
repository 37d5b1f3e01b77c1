/*
 * Checks the arithmetic that places a fixed-size screen in a desktop window: the window's first
 * size, the frame's rectangle inside it, and the way back from a window position to a screen
 * pixel. The last two have to agree on zoom and bars, or a click would land beside what is drawn
 * there.
 */
#include "graphics/display/frame_fit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelicardia {
namespace {

struct StartCase {
    const char* name;
    Point screen;
    // Zero leaves the choice to the function; another value is a wish that is cut down when it
    // doesn't fit.
    int zoom;
    Point usable;
    Point window;
};

void PrintTo(const StartCase& row, std::ostream* out) {
    *out << row.name;
}

class InitialWindow : public ::testing::TestWithParam<StartCase> {};

TEST_P(InitialWindow, TakesTheLargestZoomThatFits) {
    const StartCase& row = GetParam();
    EXPECT_EQ(initial_window_size(row.screen, row.zoom, row.usable), row.window);
}

// Zooms from one upwards are whole: 1000 / 320 allows 3.125, so the first case gets 3 and 720 by
// 960. Below one they may be fractions: 600 / 800 is 0.75, which gives 360 by 600.
INSTANTIATE_TEST_SUITE_P(
    FrameFit, InitialWindow,
    ::testing::Values(
        StartCase{"twice_fits_on_a_large_desktop", {240, 320}, 0, {1280, 1000}, {720, 960}},
        StartCase{"the_zoom_asked_when_it_fits", {240, 320}, 2, {1280, 1000}, {480, 640}},
        StartCase{"a_zoom_too_large_is_cut_to_fit", {480, 800}, 2, {1280, 1000}, {480, 800}},
        StartCase{"exactly_the_usable_height", {480, 800}, 0, {1280, 800}, {480, 800}},
        StartCase{"below_one_when_zoom_one_is_too_high", {480, 800}, 0, {1280, 600}, {360, 600}},
        StartCase{"below_one_when_zoom_one_is_too_wide", {800, 480}, 1, {400, 1000}, {400, 240}},
        StartCase{"no_usable_area_leaves_a_pixel", {480, 800}, 0, {0, 0}, {1, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(FrameFit, KeepsTheAspectWithBarsOnTheSidesLeftOver) {
    EXPECT_EQ(fit_frame({240, 320}, {480, 640}), (Rect{0, 0, 480, 640})) << "no bars";
    // The height limits the zoom to 2, so the frame is 480 wide and the 320 left over is split
    // into two bars of 160.
    EXPECT_EQ(fit_frame({240, 320}, {800, 640}), (Rect{160, 0, 640, 640})) << "left and right";
    EXPECT_EQ(fit_frame({240, 320}, {480, 1000}), (Rect{0, 180, 480, 820})) << "above and below";
    EXPECT_EQ(fit_frame({240, 320}, {120, 160}), (Rect{0, 0, 120, 160})) << "smaller";
}

struct PointerCase {
    const char* name;
    Point window_size;
    Point at;
    Point screen_pixel;
};

void PrintTo(const PointerCase& row, std::ostream* out) {
    *out << row.name;
}

class PointerMapping : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerMapping, GoesBackToTheScreenPixel) {
    const PointerCase& row = GetParam();
    EXPECT_EQ(window_to_screen(row.at, {240, 320}, row.window_size), row.screen_pixel);
}

// The bar is subtracted, the rest divided by the zoom and rounded down, and the result clamped to
// the screen: 790 - 160 = 630, halved to 315, becomes 239.
INSTANTIATE_TEST_SUITE_P(
    FrameFit, PointerMapping,
    ::testing::Values(PointerCase{"one_to_one", {240, 320}, {17, 301}, {17, 301}},
                      PointerCase{"zoomed_twice", {480, 640}, {201, 99}, {100, 49}},
                      PointerCase{"past_a_side_bar", {800, 640}, {160 + 201, 99}, {100, 49}},
                      PointerCase{"on_the_left_bar", {800, 640}, {10, 99}, {0, 49}},
                      PointerCase{"on_the_right_bar", {800, 640}, {790, 99}, {239, 49}},
                      PointerCase{"below_the_frame", {480, 1000}, {100, 990}, {50, 319}},
                      PointerCase{"shrunk_to_half", {120, 160}, {60, 80}, {120, 160}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace pelicardia
