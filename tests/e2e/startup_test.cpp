// The program's start, its "Exit" and a second start, each a scripted run of the real program.

#include "scripted_run.h"

#include "graphics/geometry.h"
#include "support/environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace pelicardia::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Both tests that use this take it as the blank background: an area with no pixel of another value
// counts as having nothing drawn in it.
constexpr Pixel white = 0xFFFF;

// Holds the areas the tests look at, worked out from the skins for m_screen. The spinner and the
// progress bar come from the loading skin, the bottom bar and the menu button from the default
// one, so checking the bottom bar in a shot of the loading screen tells whether the main form is
// already there.
class Startup : public ScriptedRun {
protected:
    Rect spinner() const {
        return loading_skin().rect(u"Loading", {u"panelAnimation", u"btnAnimation"});
    }
    Rect progress_bar() const {
        return loading_skin().rect(u"Loading", {u"panelAnimation", u"progressAnimation"});
    }
    Rect bottom_bar() const { return default_skin().rect(u"MainForm", {u"panelMainBottom"}); }
    Rect screen() const { return {0, 0, m_screen.x, m_screen.y}; }
    Point menu_button() const { return centre_of(u"MainForm", {u"panelMainBottom", u"btnMenu"}); }
};

// How far the row of the incoming shot lies to the left of the same row of the final one; 0 when
// no shift between 1 and the width makes them agree.
int slide_offset(const PixelSurface& incoming, const PixelSurface& final_shot, int y) {
    const int width = final_shot.width();
    // Starts at 1 because 0 is the answer for "no shift". The smallest agreeing shift wins, so the
    // row needs varied pixels: in a row of one colour 1 would already agree.
    for (int offset = 1; offset < width; ++offset) {
        bool same = true;
        for (int x = 0; x + offset < width && same; ++x) {
            // Column 0 of the incoming row shows column offset of the final one, as the form's
            // left part is still off the screen. With a width of 480 and an offset of 100, columns
            // 0 to 379 are compared with 100 to 479.
            same = incoming.row(y)[x] == final_shot.row(y)[x + offset];
        }
        if (same) {
            return offset;
        }
    }
    return 0;
}

TEST_F(Startup, TheLoadingScreenGivesWayToTheMainFormSlidingInFromTheLeft) {
    Script script;
    // The first shot comes before any wait, while the loading screen is up; the second has to fall
    // within the slide and the third after it.
    script.shot(shot("loading")).wait(0.25).shot(shot("sliding")).wait(1.0).shot(shot("main"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto loading = read_shot("loading");
    const auto sliding = read_shot("sliding");
    const auto main = read_shot("main");
    ASSERT_TRUE(loading && sliding && main);

    EXPECT_GT(pixels_other_than(*loading, spinner(), white), 0) << "the spinner turns";
    EXPECT_GT(pixels_other_than(*loading, progress_bar(), white), 0) << "the bar's track shows";
    EXPECT_EQ(pixels_other_than(*loading, bottom_bar(), white), 0) << "no main form yet";

    EXPECT_GT(pixels_other_than(*main, bottom_bar(), white), 0) << "the tab bar is there";
    EXPECT_GT(pixels_changed(*loading, *main, spinner()), 0) << "the spinner has gone";

    // The bar is blank in the loading shot and drawn in the main one, so its middle row has
    // something to show the shift by.
    const int row = (bottom_bar().top + bottom_bar().bottom) / 2;
    const int offset = slide_offset(*sliding, *main, row);
    EXPECT_GT(offset, 0) << "the main form is on its way in from the left";
    EXPECT_LT(offset, m_screen.x);
}

TEST_F(Startup, ExitShowsTheLoadingAnimationForASecondAndSavesTheSettings) {
    Script script;
    script.wait(1.0).tap(menu_button()).wait(1.0).shot(shot("menu")).tap(exit_row());
    // Counted from the tap on the exit row, the shots are due after 0.6, 0.8 and 1.4 seconds.
    script.wait(0.6).shot(shot("leaving")).wait(0.2).shot(shot("still"));
    script.wait(0.6).shot(shot("late"));
    // The script has no quit step, so an exit code of 0 can come only from the menu's exit; a
    // program that hung would give no code.
    ASSERT_EQ(run(script), 0) << "the program ends by itself with 0";

    const auto leaving = read_shot("leaving");
    ASSERT_TRUE(leaving);
    EXPECT_EQ(pixels_other_than(*leaving, bottom_bar(), white), 0) << "the main form has gone";
    EXPECT_GT(pixels_other_than(*leaving, spinner(), white), 0) << "the loading animation runs";
    EXPECT_TRUE(std::filesystem::exists(shot("still"))) << "it still runs after 0.8 s";
    EXPECT_FALSE(std::filesystem::exists(shot("late"))) << "it has ended after 1.4 s";

    // SetUp makes only the folder of this file, so the text was written by the run; a missing file
    // reads as empty and fails the checks.
    const std::string settings = settings_text();
    EXPECT_THAT(settings, HasSubstr("[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]"));
    EXPECT_THAT(settings, HasSubstr("\"Language\"=\"English\""));
    EXPECT_THAT(settings, HasSubstr("\"Sorting\"=dword:00000001"));
}

// fontconfig's one-time set-up keeps memory that LeakSanitizer reports once the configuration
// folder's path is long; the sanitizer build suppresses it, so such a run ends with 0 there too.
TEST_F(Startup, ARunWithALongConfigurationPathEndsCleanly) {
    // settings_text() still reads the usual folder, not this one.
    const std::filesystem::path config = m_folder / std::string(120, 'c');
    std::filesystem::create_directories(config);
    Environment environment;
    environment.set("XDG_CONFIG_HOME", config.string());
    Script script;
    EXPECT_EQ(run(script.wait(0.5).quit()), 0);
}

TEST_F(Startup, ASecondStartBringsTheRunningCopyToTheFrontAndEnds) {
    switch_log_on();
    Script script;
    // Without a quit step the first copy stays up until the signal below.
    script.wait(0.5).shot(shot("ready"));
    const auto first = start(script);
    // start() does not wait for the program, so the shot's file serves as the sign that the first
    // copy is running.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(shot("ready")); }))
        << "the first copy did not start";
    // Taken before the second start, to be compared with the beginning of the later log.
    const std::string started = log_text();
    ASSERT_THAT(started, HasSubstr("Hren 2 found=false"));

    // The same log file as the first copy's, as two starts by one user have.
    ChildProcess second(PELICARDIA_EXE, {"--hello"}, environment());
    // Only start() adds PELICARDIA_SCRIPT, so this copy gets no steps from the test and has to end
    // by itself.
    EXPECT_EQ(second.wait(), 0);
    ASSERT_TRUE(eventually([&] {
        return log_text().find("GameBase::bring_to_front 2") != std::string::npos;
    })) << log_text();
    const std::string after = log_text();
    EXPECT_TRUE(after.starts_with(started)) << "the first copy's log was started afresh";
    EXPECT_THAT(after, HasSubstr("GameBase::on_other_instance_started"));
    EXPECT_THAT(after, Not(HasSubstr("Hren 2 found=true"))) << "the second copy wrote to it";
    // Has to come before the signal, which ends the first copy.
    EXPECT_EQ(first->exit_code(), std::nullopt) << "the first copy runs on";

    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(), 0);
    EXPECT_THAT(log_text(), Not(HasSubstr("Gluck")));
    // switch_log_on() wrote only the log switch, so this value was added by the program.
    EXPECT_THAT(settings_text(), HasSubstr("\"Sorting\"="));
}

} // namespace
} // namespace pelicardia::testing
