/*
 * A small loop runs headless on a manual clock to check when frames are drawn, how the display
 * follows the window, and what run returns. Its frame step counts, asks to quit at a limit and
 * sleeps 10 ms, which moves the manual clock instead of waiting. Tests that need exact times call
 * GameLoop's own step directly. In these tests run gives 1 after a loop that was ended and 0 for
 * one that did not begin.
 */
#include "window/game_loop.h"

#include "graphics/display/display.h"
#include "graphics/display/headless/headless_display.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "support/headless_loop.h"
#include "support/log_capture.h"
#include "window/window_hook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pelicardia {
namespace {

using ::testing::HasSubstr;

// Counts its frames, sleeps 10 ms in each as the application does, and ends the loop after
// frame_limit of them.
class CountingLoop final : public GameLoop {
public:
    CountingLoop() : GameLoop(u"ZARN Pelicardia", 4) {}

    bool frame_step() override {
        if (++frames >= frame_limit) {
            // The frame that asks to quit still finishes, so a limit of 3 gives exactly 3 frames.
            request_quit();
        }
        platform::sleep_milliseconds(10);
        return GameLoop::frame_step();
    }
    void on_activate() override {
        frames_when_activated = frames;
        GameLoop::on_activate();
    }
    void on_key_down(KeyCode) override {}
    void on_char(char16_t) override {}
    void on_key_up(KeyCode) override {}
    void on_pointer_down(int, int, std::uint32_t) override {}
    void on_pointer_move(int, int, std::uint32_t) override {}
    void on_pointer_up(int, int, std::uint32_t) override {}

    int frames = 0;
    int frame_limit = 1000;
    // -1 until an activation arrives; 0 means it came before any frame was drawn.
    int frames_when_activated = -1;
};

class GameLoopTest : public testing::HeadlessLoopTest<CountingLoop> {
protected:
    void SetUp() override {
        HeadlessLoopTest::SetUp();
        platform::install_clock(&m_clock);
    }

    HeadlessDisplay& headless() { return dynamic_cast<HeadlessDisplay&>(*m_loop->display()); }

    platform::ManualClock m_clock{1000};
};

TEST_F(GameLoopTest, OpensTheDisplayForTheWindowWithTheDevicesOrientation) {
    const testing::LogCapture capture;
    CountingLoop& loop = start();
    ASSERT_NE(loop.window(), 0);
    ASSERT_NE(loop.display(), nullptr);
    EXPECT_EQ(loop.display()->parameters(), (DisplayParams{240, 320, 4, 1}));
    EXPECT_EQ(loop.frame_rate_text(), "000.00");
    // The log has a size of 0 by 0, while the opened display reports the screen's 240 by 320.
    EXPECT_THAT(capture.text(), HasSubstr(", W:0, H:0, O:4, S:1 )\n"));
}

// The display learns of the change through the base handlers, so CountingLoop::on_activate has to
// call GameLoop::on_activate.
TEST_F(GameLoopTest, TheDisplayFollowsTheWindowsActivation) {
    CountingLoop& loop = start();
    EXPECT_TRUE(loop.display()->begin_frame());
    platform::send_message(loop.window(), platform::WM_ACTIVATE, 0, 0);
    EXPECT_TRUE(loop.is_inactive());
    EXPECT_FALSE(loop.display()->begin_frame());
    platform::send_message(loop.window(), platform::WM_ACTIVATE, 2, 0); // activated by a click
    EXPECT_TRUE(loop.display()->begin_frame());
}

struct FrameRateCase {
    const char* name;
    int frames;
    std::uint32_t elapsed_ms;
    const char* text;
};

// Listed by its name, not its bytes.
void PrintTo(const FrameRateCase& row, std::ostream* out) {
    *out << row.name;
}

class FrameRate : public GameLoopTest, public ::testing::WithParamInterface<FrameRateCase> {};

// The frames are all counted at the start tick but the last, which comes elapsed_ms later.
TEST_P(FrameRate, IsMeasuredEveryHalfSecond) {
    const FrameRateCase& row = GetParam();
    CountingLoop& loop = start();
    // Starting at 1 leaves the last of row.frames for after the clock has moved. The qualified
    // call avoids CountingLoop's own step, whose sleep would add 10 ms a frame and whose limit
    // would ask to quit at 1000.
    for (int frame = 1; frame < row.frames; ++frame) {
        loop.GameLoop::frame_step();
    }
    m_clock.advance(row.elapsed_ms);
    loop.GameLoop::frame_step();
    EXPECT_EQ(loop.frame_rate_text(), row.text);
}

// The rate is frames times 1000 over the elapsed milliseconds: 2469 in 20000 ms is 123.45. At 499
// ms the starting text still stands, and 500 frames in 500 ms would be 1000.00, which is held at
// 999.99.
INSTANTIATE_TEST_SUITE_P(
    GameLoop, FrameRate,
    ::testing::Values(FrameRateCase{"not_yet_half_a_second", 400, 499, "000.00"},
                      FrameRateCase{"thirty_per_second", 15, 500, "030.00"},
                      FrameRateCase{"hundredths", 2469, 20000, "123.45"},
                      FrameRateCase{"just_under_a_thousand", 4999, 5000, "999.80"},
                      FrameRateCase{"a_thousand_per_second", 500, 500, "999.99"},
                      FrameRateCase{"far_more", 100000, 500, "999.99"}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameLoopTest, KeepAwakePulsesEveryFiveSecondsWhileOn) {
    CountingLoop& loop = start();
    // Returns the total of pulses so far, not those of this step alone.
    const auto pulses_after = [&](std::uint32_t milliseconds) {
        m_clock.advance(milliseconds);
        loop.GameLoop::frame_step();
        return headless().idle_timer_resets();
    };
    EXPECT_EQ(pulses_after(4999), 0);
    EXPECT_EQ(pulses_after(1), 1);
    EXPECT_EQ(pulses_after(4999), 1);
    EXPECT_EQ(pulses_after(1), 2);

    loop.set_keep_awake(false);
    EXPECT_EQ(pulses_after(20000), 2);

    loop.set_keep_awake(true);
    // More than 20 seconds have gone by since the last pulse, so without a fresh interval the very
    // next step would pulse.
    platform::send_message(loop.window(), platform::WM_ACTIVATE, 1, 0);
    EXPECT_EQ(pulses_after(4999), 2) << "activating starts the interval again";
    EXPECT_EQ(pulses_after(1), 3);
}

// Deactivates the window at once and activates it again when its timer comes due.
class ActivateOnTimer final : public WindowHook {
public:
    // The timer message is kept from the window's previous procedure, and the timer is stopped so
    // that it fires once. The activation is posted, so it comes through the queue on which the
    // inactive loop waits.
    std::intptr_t on_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t,
                             bool& call_previous) override {
        if (message == platform::WM_TIMER && wparam == timer_id) {
            call_previous = false;
            platform::kill_timer(window, timer_id);
            platform::post_message(window, platform::WM_ACTIVATE, 1, 0);
        }
        return 0;
    }
    static constexpr std::uintptr_t timer_id = 77;
    platform::WindowHandle window = 0;
};

// The posted deactivation is handled before the first frame. With no frames to sleep in, the 2000
// ms can only pass while the loop waits for the timer.
TEST_F(GameLoopTest, DrawsNoFramesWhileInactive) {
    CountingLoop& loop = start();
    loop.frame_limit = 3;
    ActivateOnTimer hook;
    hook.window = loop.window();
    hook.attach_hook(loop.window());
    platform::post_message(loop.window(), platform::WM_ACTIVATE, 0, 0);
    platform::set_timer(loop.window(), ActivateOnTimer::timer_id, 2000);
    const std::uint32_t start_tick = m_clock.ticks();

    EXPECT_EQ(loop.run(), 1);
    EXPECT_EQ(loop.frames_when_activated, 0);
    EXPECT_GE(m_clock.ticks() - start_tick, 2000u) << "the loop waited in the queue";
    EXPECT_EQ(loop.frames, 3);
}

TEST_F(GameLoopTest, AFrameStepThatEndsTheLoopDestroysTheWindow) {
    CountingLoop& loop = start();
    loop.frame_limit = 5;
    // Copied first, because the run destroys the window.
    const platform::WindowHandle window = loop.window();
    EXPECT_EQ(loop.run(), 1);
    EXPECT_EQ(loop.frames, 5);
    EXPECT_FALSE(platform::is_window(window));
    EXPECT_EQ(loop.display(), nullptr) << "released on WM_DESTROY";
}

// The queued message is handled before a frame is drawn, so the count stays 0.
TEST_F(GameLoopTest, ClosingTheWindowEndsTheLoop) {
    CountingLoop& loop = start();
    platform::post_message(loop.window(), platform::WM_CLOSE, 0, 0);
    EXPECT_EQ(loop.run(), 1);
    EXPECT_EQ(loop.frames, 0);
    EXPECT_EQ(loop.display(), nullptr);
}

// A quit set beforehand does not close the window, unlike one asked for during a run.
TEST_F(GameLoopTest, RunReturnsZeroAtOnceWhenQuitIsSet) {
    CountingLoop& loop = start();
    loop.request_quit();
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.frames, 0);
    EXPECT_TRUE(platform::is_window(loop.window()));
}

TEST_F(GameLoopTest, WithoutADisplayTheLoopDoesNotRun) {
    // Both are set before start, which opens the display. The window is still made without one,
    // but run then has nothing to do.
    m_environment.set("PELICARDIA_DISPLAY", "sdl");
    m_environment.set("SDL_VIDEODRIVER", "no-such-driver");
    CountingLoop& loop = start();
    EXPECT_NE(loop.window(), 0);
    EXPECT_EQ(loop.display(), nullptr);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.frames, 0);
}

} // namespace
} // namespace pelicardia
