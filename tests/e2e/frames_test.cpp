// How many frames the real program presents: none while nothing on the screen moves, one for
// every 10 ms of the manual clock while something does.

#include "main_screen_run.h"

#include "graphics/geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace pelicardia::testing {
namespace {

// The counts are running totals since the program started, so each test compares two of them:
// equal totals mean that no frame was presented between the two steps.
class Frames : public MainScreenRun {
protected:
    // The count the program wrote at the frames step of that name.
    int count(const std::string& name) const {
        const std::string text = file_text(counts(name));
        // An empty text gives -1, where std::stoi would throw; a real count is never negative.
        return text.empty() ? -1 : std::stoi(text);
    }
    // Only adds a step to the script and hands the script back for chaining; count() has a value
    // to read once run() has played it.
    Script& frames(Script& script, const std::string& name) const {
        return script.line("frames " + counts(name).string());
    }

private:
    std::filesystem::path counts(const std::string& name) const {
        return m_folder / (name + ".count");
    }
};

TEST_F(Frames, ASettledMainFormPresentsNoneWhileItWaits) {
    Script script;
    frames(script.wait(3.0), "settled");
    frames(script.wait(10.0), "waited");
    script.shot(shot("after"));
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_GT(count("settled"), 0) << "the loading screen and the main form were shown";
    EXPECT_EQ(count("waited"), count("settled"));
    const auto after = read_shot("after");
    ASSERT_TRUE(after);
    EXPECT_GT(pixels_other_than(*after, bottom_bar(), 0xFFFF), 0) << "a shot still gets a frame";
}

TEST_F(Frames, ATapAndTheCardsTransitionPresentEveryFrameThenNone) {
    Script script;
    frames(script.wait(3.0), "settled");
    frames(script.tap(SkinLayout::centre(contact_row(0))).wait(1.0), "opened");
    frames(script.wait(10.0), "waited");
    ASSERT_EQ(run(script.quit()), 0);
    // At one frame per 10 ms the two make 10 + 50 = 60 frames at least; the 1.0 s wait alone spans
    // 100 ticks, the upper bound below.
    const int pressed_frames = 10;    // the 0.1 s the tap is held
    const int transition_frames = 50; // half a second
    EXPECT_GE(count("opened") - count("settled"), pressed_frames + transition_frames);
    EXPECT_LE(count("opened") - count("settled"), 100) << "no more than one frame per 10 ms";
    EXPECT_EQ(count("waited"), count("opened"));
}

TEST_F(Frames, AFlickPresentsFramesUntilTheListStops) {
    const Rect row = contact_row(6);
    const int x = (row.left + row.right) / 2;
    Script script;
    frames(script.wait(3.0), "settled");
    script.shot(shot("before"));
    script.line("down " + std::to_string(x) + " " + std::to_string(row.bottom));
    // Five moves of 20 pixels, 10 ms apart, drag the list 100 pixels up; the finger lifts where
    // the last move left it, with no pause before, so the list is let go while moving.
    for (int step = 1; step <= 5; ++step) {
        script.wait(0.01).line("move " + std::to_string(x) + " " +
                               std::to_string(row.bottom - step * 20));
    }
    script.line("up " + std::to_string(x) + " " + std::to_string(row.bottom - 100));
    // Counted with no wait after the lift, so that the frames up to "stopped" are those of the
    // glide and not of the drag.
    frames(script, "let_go");
    frames(script.wait(10.0), "stopped");
    script.shot(shot("after"));
    frames(script.wait(10.0), "waited");
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_GT(count("stopped") - count("let_go"), 10) << "the list glides on after the flick";
    // The shot lies between the two counts and adds the one frame; the 10 s after it must add
    // none.
    EXPECT_EQ(count("waited"), count("stopped") + 1) << "only the shot's frame once it stopped";
    const auto before = read_shot("before");
    const auto after = read_shot("after");
    ASSERT_TRUE(before && after);
    EXPECT_GT(pixels_changed(*before, *after, contact_list()), 0) << "the list has scrolled";
}

} // namespace
} // namespace pelicardia::testing
