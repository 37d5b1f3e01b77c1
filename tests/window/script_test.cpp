/*
 * Input scripts are checked as text, turned into steps or an error, and then as played by a real
 * loop. RecordingLoop notes the events that reach it and the number of 10 ms frames between them,
 * so script time can be read as a frame count. The loop's constructor reads the script named in
 * PELICARDIA_SCRIPT, so that has to be written and set first. The clock is manual when a scripted
 * loop starts, and real time goes on after the last step.
 */
#include "window/script.h"

#include "graphics/display/display.h"
#include "graphics/fill.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "support/headless_loop.h"
#include "window/game_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

struct BadLine {
    const char* name;
    const char* text;
    const char* error;
};

// Listed by its name, not its bytes.
void PrintTo(const BadLine& row, std::ostream* out) {
    *out << row.name;
}

class BadScript : public ::testing::TestWithParam<BadLine> {};

// One bad line spoils the whole script: the unknown_step row begins with a good down, yet no steps
// are returned.
TEST_P(BadScript, NamesTheFileAndLine) {
    const ParsedScript script = parse_script(GetParam().text, "cases.script");
    EXPECT_EQ(script.error, GetParam().error);
    EXPECT_THAT(script.steps, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Script, BadScript,
    ::testing::Values(
        BadLine{"unknown_step", "down 1 2\nhover 3 4\n", "cases.script:2: unknown step \"hover\""},
        BadLine{"one_coordinate", "tap 5",
                "cases.script:1: tap needs two coordinates from 0 to 65535"},
        BadLine{"three_coordinates", "down 1 2 3",
                "cases.script:1: down needs two coordinates from 0 to 65535"},
        BadLine{"negative_coordinate", "up -1 2",
                "cases.script:1: up needs two coordinates from 0 to 65535"},
        BadLine{"coordinate_too_large", "move 65536 0",
                "cases.script:1: move needs two coordinates from 0 to 65535"},
        BadLine{"coordinate_not_a_number", "move 1x 0",
                "cases.script:1: move needs two coordinates from 0 to 65535"},
        BadLine{"names_are_case_sensitive", "key enter",
                "cases.script:1: no key is named \"enter\""},
        BadLine{"no_key_gives_slide", "key SLIDE",
                "cases.script:1: no key of the keyboard gives \"SLIDE\""},
        BadLine{"a_letter_is_no_modifier", "key A+B", "cases.script:1: \"A\" is no modifier key"},
        BadLine{"modifier_without_key", "key Ctrl+", "cases.script:1: no key is named \"\""},
        BadLine{"no_key_gives_none", "key None",
                "cases.script:1: no key of the keyboard gives \"None\""},
        BadLine{"two_keys", "key Up Down",
                "cases.script:1: key needs one key name and may have the seconds to hold it"},
        BadLine{"key_held_for_ever", "key Up 90000",
                "cases.script:1: key needs one key name and may have the seconds to hold it"},
        BadLine{"negative_wait", "wait -1",
                "cases.script:1: wait needs a number of seconds from 0 to 86400"},
        BadLine{"wait_in_words", "wait soon",
                "cases.script:1: wait needs a number of seconds from 0 to 86400"},
        BadLine{"wait_with_exponent", "wait 1e3",
                "cases.script:1: wait needs a number of seconds from 0 to 86400"},
        BadLine{"wait_too_long", "wait 86401",
                "cases.script:1: wait needs a number of seconds from 0 to 86400"},
        BadLine{"text_without_characters", "text",
                "cases.script:1: text needs the characters to type"},
        BadLine{"shot_without_file", "shot   ", "cases.script:1: shot needs a file name"},
        BadLine{"frames_without_file", "frames", "cases.script:1: frames needs a file name"},
        BadLine{"hold_without_file", "hold", "cases.script:1: hold needs a file name"},
        BadLine{"quit_with_words", "quit now", "cases.script:1: quit takes nothing after it"},
        BadLine{"comments_and_blank_lines_count", "# start\n\n   \r\nquit\r\nbogus\r\n",
                "cases.script:5: unknown step \"bogus\""}),
    [](const auto& info) { return info.param.name; });

// Fields not named keep their defaults, so comparing with this also checks that the parser left
// them alone.
ScriptStep pointer(StepKind kind, int x, int y) {
    return {.kind = kind, .x = x, .y = y};
}

// A tap becomes down, a wait of 100 ms and up, and a key does the same unless it names its own
// time: 1.5 gives 1500. Modifiers go down in the written order and up in reverse, around the last
// key. After text and clipboard a single space is dropped and the rest is kept, with further
// spaces and #. File names lose the spaces around them but keep those inside.
TEST(Script, StepsAreReadAsWritten) {
    const ParsedScript script = parse_script("  down 1 2   # press\n"
                                             "tap 3 4\n"
                                             "key Backspace\n"
                                             "key SOFT_LEFT 1.5\n"
                                             "key Ctrl+Shift+Tab\n"
                                             "text  two  spaces # kept\n"
                                             "clipboard  Zoë # kept\n"
                                             "wait 0.25\n"
                                             "shot  out/frame one.png  \n"
                                             "frames counts/after wait\n"
                                             "hold  ready/to go \n"
                                             "\tquit\n",
                                             "good.script");
    ASSERT_EQ(script.error, "");
    EXPECT_THAT(script.steps,
                ElementsAre(pointer(StepKind::down, 1, 2), pointer(StepKind::down, 3, 4),
                            ScriptStep{.kind = StepKind::wait, .milliseconds = 100},
                            pointer(StepKind::up, 3, 4),
                            ScriptStep{.kind = StepKind::key_down, .virtual_key = 8},
                            ScriptStep{.kind = StepKind::wait, .milliseconds = 100},
                            ScriptStep{.kind = StepKind::key_up, .virtual_key = 8},
                            ScriptStep{.kind = StepKind::key_down, .virtual_key = 112},
                            ScriptStep{.kind = StepKind::wait, .milliseconds = 1500},
                            ScriptStep{.kind = StepKind::key_up, .virtual_key = 112},
                            ScriptStep{.kind = StepKind::key_down, .virtual_key = 17},
                            ScriptStep{.kind = StepKind::key_down, .virtual_key = 16},
                            ScriptStep{.kind = StepKind::key_down, .virtual_key = 9},
                            ScriptStep{.kind = StepKind::wait, .milliseconds = 100},
                            ScriptStep{.kind = StepKind::key_up, .virtual_key = 9},
                            ScriptStep{.kind = StepKind::key_up, .virtual_key = 16},
                            ScriptStep{.kind = StepKind::key_up, .virtual_key = 17},
                            ScriptStep{.kind = StepKind::text, .text = u" two  spaces # kept"},
                            ScriptStep{.kind = StepKind::clipboard, .text = u" Zoë # kept"},
                            ScriptStep{.kind = StepKind::wait, .milliseconds = 250},
                            ScriptStep{.kind = StepKind::shot, .text = u"out/frame one.png"},
                            ScriptStep{.kind = StepKind::frames, .text = u"counts/after wait"},
                            ScriptStep{.kind = StepKind::hold, .text = u"ready/to go"},
                            ScriptStep{.kind = StepKind::quit}));
}

// Records what reaches it as the window procedure passes it on, with the number of frames
// drawn in between. Each frame fills the back buffer with one colour and sleeps 10 ms.
class RecordingLoop final : public GameLoop {
public:
    RecordingLoop() : GameLoop(u"ZARN Pelicardia", 4) {}

    bool frame_step() override {
        // Comes before the counters go up, so work started here covers this frame too.
        start_work();
        ++m_frames;
        ++m_total_frames;
        if (Display* screen = display(); screen != nullptr && screen->begin_frame()) {
            RenderSurface view(screen->back_buffer());
            fill_rect(view, {0, 0}, view.size(), Color{0, 255, 0, 255});
            screen->present(0);
        }
        // At 0 the countdown is skipped, so no limit applies. A limit of 15 asks to quit in the
        // 15th frame.
        if (frame_limit > 0 && --frame_limit == 0) {
            request_quit();
        }
        platform::sleep_milliseconds(10);
        return GameLoop::frame_step();
    }
    void on_destroy() override {
        record("destroy");
        GameLoop::on_destroy();
    }
    void on_key_down(KeyCode key) override { record("key_down " + name(key)); }
    // Written as the number of the UTF-16 unit, since half of a surrogate pair is no character by
    // itself.
    void on_char(char16_t character) override { record("char " + std::to_string(character)); }
    void on_key_up(KeyCode key) override { record("key_up " + name(key)); }
    void on_pointer_down(int x, int y, std::uint32_t time) override {
        record_pointer("down", x, y, time);
    }
    void on_pointer_move(int x, int y, std::uint32_t time) override {
        record_pointer("move", x, y, time);
    }
    void on_pointer_up(int x, int y, std::uint32_t time) override {
        record_pointer("up", x, y, time);
    }

    std::vector<std::string> events;
    int frame_limit = 0; // 0: no limit
    int busy_frames = 0; // busy until that many frames ran
    // As another process that starts work for the loop and then makes this file, at the
    // loop's first look at whether it is busy, just after the look, or else at the first
    // frame; the work lasts work_frames frames.
    std::filesystem::path work_then_file;
    int work_frames = 0;

protected:
    bool is_busy() const override {
        // The look that starts the work still answers idle, as if the work came just after it. A
        // caller that then finds the file has to look again before it trusts that answer.
        if (start_work()) {
            return false;
        }
        // Work started at frame 3 and lasting 7 frames keeps the loop busy while the total is 3 to
        // 9.
        return m_total_frames < busy_frames ||
               (m_work_from && m_total_frames < *m_work_from + work_frames);
    }

private:
    bool start_work() const {
        if (work_then_file.empty() || m_work_from) {
            return false;
        }
        // Set before the file is made, so the work has begun by the time the file can be found. It
        // also makes later calls return at once.
        m_work_from = m_total_frames;
        std::ofstream(work_then_file) << "go";
        return true;
    }
    static std::string name(KeyCode key) { return std::string(key_code_name(key)); }
    // Frames drawn since the last event come first as their own entry, and none is written for
    // zero frames. Steps played without a frame between them thus stand side by side.
    void record(const std::string& event) {
        if (m_frames > 0) {
            events.push_back(std::to_string(m_frames) + " frames");
            m_frames = 0;
        }
        events.push_back(event);
    }
    void record_pointer(const char* kind, int x, int y, std::uint32_t time) {
        record(std::string(kind) + " " + std::to_string(x) + " " + std::to_string(y) + " @" +
               std::to_string(time));
    }

    int m_frames = 0;
    // Is not reset by record, unlike m_frames, because busy times are measured against it.
    int m_total_frames = 0;
    mutable std::optional<int> m_work_from; // the frame the other process's work started at
};

class ScriptRun : public testing::HeadlessLoopTest<RecordingLoop> {
protected:
    void SetUp() override {
        HeadlessLoopTest::SetUp();
        m_environment.set("PELICARDIA_SCREEN", "24x16");
    }

    // The temporary stream closes at the end of its statement, so the script is complete on disk
    // before the loop is made. This hides the base class's start, which is called by its full name
    // here and by the test that wants no script.
    RecordingLoop& start(const std::string& script) {
        std::ofstream(m_folder / "test.script") << script;
        m_environment.set("PELICARDIA_SCRIPT", m_folder / "test.script");
        return HeadlessLoopTest::start();
    }
};

// The tap and the key are held for 100 ms, which is 10 frames, so the up comes at 100. The text
// gives one character message per UTF-16 unit: the smiley U+1F600 arrives as 55357 and 56832, its
// two surrogates. The wait of 50 ms takes 5 frames and the shot one more, which makes 6 before the
// window is destroyed.
TEST_F(ScriptRun, EachStepReachesTheWindowAsItsMessages) {
    RecordingLoop& loop = start("down 10 20\n"
                                "move 11 21\n"
                                "up 12 22\n"
                                "tap 30 40\n"
                                "key SOFT_LEFT\n"
                                "text a\xC3\xB1\xF0\x9F\x98\x80\n" // a, n with tilde, a smiley
                                "wait 0.05\n"
                                "shot " +
                                (m_folder / "shot.png").string() +
                                "\n"
                                "quit\n");
    EXPECT_TRUE(platform::clock().is_manual());
    EXPECT_EQ(loop.run(), 1);
    EXPECT_THAT(loop.events,
                ElementsAre("down 10 20 @0", "move 11 21 @0", "up 12 22 @0", "down 30 40 @0",
                            "10 frames", "up 30 40 @100", "key_down SOFT_LEFT", "10 frames",
                            "key_up SOFT_LEFT", "char 97", "char 241", "char 55357", "char 56832",
                            "6 frames", "destroy"));

    const std::unique_ptr<PixelSurface> shot = read_png((m_folder / "shot.png").u16string());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 24);
    EXPECT_EQ(shot->height(), 16);
    // The frames are pure green, which in 5-6-5 pixels is the six middle bits, 0x07E0. The last
    // pixel of the last row shows that the fill reached the far corner.
    EXPECT_EQ(shot->row(15)[23], 0x07E0);
}

TEST_F(ScriptRun, AWaitStandsStillWhileTheProgramIsBusy) {
    RecordingLoop& loop = start("wait 0.05\nkey SOFT_LEFT\nquit\n");
    // The wait of 5 frames starts after the 7 busy ones, which makes 12. Counted together they
    // would give 7.
    loop.busy_frames = 7;
    EXPECT_EQ(loop.run(), 1);
    EXPECT_THAT(loop.events, ElementsAre("12 frames", "key_down SOFT_LEFT", "10 frames",
                                         "key_up SOFT_LEFT", "destroy"));
}

// Another process lets the run go on by making the file; frames run meanwhile as they would.
TEST_F(ScriptRun, AHoldWaitsInRealTimeUntilItsFileExists) {
    const std::filesystem::path ready = m_folder / "ready";
    RecordingLoop& loop = start("hold " + ready.string() + "\ntap 1 2\nquit\n");
    // Taken before the thread starts, so the run cannot seem shorter than the thread's 50 ms
    // sleep.
    const auto started = std::chrono::steady_clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ofstream(ready) << "go";
    });
    EXPECT_EQ(loop.run(), 1);
    // The thread uses ready by reference, so it has to end before this scope does.
    other.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
    ASSERT_GE(loop.events.size(), 4u);
    // How many frames pass during the hold depends on the machine, and so do the ticks after it.
    // Just the last four events are compared, without their times; the tap still lasts exactly 10
    // frames.
    EXPECT_THAT(
        std::vector(loop.events.end() - 4, loop.events.end()),
        ElementsAre(StartsWith("down 1 2 @"), "10 frames", StartsWith("up 1 2 @"), "destroy"));
}

// What the other process set off before it made the file is the program's work before the wait
// after the hold counts.
TEST_F(ScriptRun, AWaitAfterAHoldStandsStillForWorkStartedBeforeTheFile) {
    // The file appears right after the loop has answered idle. The wait must still see the 7
    // frames of work that began with it, so 7 + 5 = 12 frames pass before the key.
    RecordingLoop& loop =
        start("hold " + (m_folder / "ready").string() + "\nwait 0.05\nkey SOFT_LEFT\nquit\n");
    loop.work_then_file = m_folder / "ready";
    loop.work_frames = 7;
    EXPECT_EQ(loop.run(), 1);
    EXPECT_THAT(loop.events, ElementsAre("12 frames", "key_down SOFT_LEFT", "10 frames",
                                         "key_up SOFT_LEFT", "destroy"));
}

TEST_F(ScriptRun, AfterTheLastStepTheProgramRunsOnInRealTime) {
    RecordingLoop& loop = start("tap 1 2\n");
    // The tap uses 10 of the 15 frames, which leaves 5 for the time after the script.
    loop.frame_limit = 15;
    EXPECT_EQ(loop.run(), 1);
    EXPECT_THAT(loop.events,
                ElementsAre("down 1 2 @0", "10 frames", "up 1 2 @100", "5 frames", "destroy"));
    EXPECT_FALSE(platform::clock().is_manual());
    // 15 frames of 10 ms make 150. A real clock that began again at 0 would have counted only the
    // last 5.
    EXPECT_GE(platform::tick_count(), 150u) << "the clock goes on from the manual one";
    m_loop.reset();
    EXPECT_FALSE(platform::clock().is_manual());
}

TEST_F(ScriptRun, WithoutAScriptTheClockIsLeftAlone) {
    HeadlessLoopTest::start();
    EXPECT_FALSE(platform::clock().is_manual());
}

TEST_F(ScriptRun, ABadLineEndsTheProgramBeforeAWindowExists) {
    // In this style GoogleTest runs the statement in a freshly started process, so the exit does
    // not end the test program. The message is matched against what that process writes to stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start("tap 1 2\nwait forever\n"), ::testing::ExitedWithCode(bad_script_exit_code),
                "test.script:2: wait needs a number of seconds from 0 to 86400");
}

TEST_F(ScriptRun, AMissingScriptEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_environment.set("PELICARDIA_SCRIPT", m_folder / "missing.script");
    // Making the loop is enough to exit, without start or run, since the constructor reads the
    // script.
    EXPECT_EXIT(RecordingLoop(), ::testing::ExitedWithCode(bad_script_exit_code),
                "missing.script: cannot read the script");
}

} // namespace
} // namespace pelicardia
