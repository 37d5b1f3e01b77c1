/*
 * Window messages are fed to a recording game, and the handler calls and the exact log text they
 * cause are compared with what is expected. The fixture starts the game on a manual clock and a
 * 240x320 screen and drops the log of that start. Sent messages reach the game at once, while
 * posted ones wait until a test pumps the queue. Queue, windows and clock outlive a single test,
 * so teardown has to reset them.
 */
#include "window/game_base.h"

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/app_instance.h"
#include "support/log_capture.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using platform::WindowHandle;

// Apart from on_other_instance_started, the handlers record the call and do not pass it on to
// GameBase. What still works in these tests, such as is_inactive and the posted quit, is therefore
// done by GameBase outside the handlers.
class RecordingGame final : public GameBase {
public:
    void on_destroy() override { record("destroy"); }
    void on_deactivate() override { record("deactivate"); }
    void on_activate() override { record("activate"); }
    void on_key_down(KeyCode key) override {
        record("key_down " + std::string(key_code_name(key)));
    }
    void on_char(char16_t character) override {
        record("char " + platform::utf16_to_utf8(std::u16string(1, character)));
    }
    void on_key_up(KeyCode key) override { record("key_up " + std::string(key_code_name(key))); }
    void on_pointer_down(int x, int y, std::uint32_t time) override {
        record_pointer("down", x, y, time);
    }
    void on_pointer_move(int x, int y, std::uint32_t time) override {
        record_pointer("move", x, y, time);
    }
    void on_pointer_up(int x, int y, std::uint32_t time) override {
        record_pointer("up", x, y, time);
    }
    void on_other_instance_started(const std::u16string& command_line) override {
        record("other_instance_started \"" + platform::utf16_to_utf8(command_line) + "\"");
        // The log test expects a line named after the base handler, which needs this call.
        GameBase::on_other_instance_started(command_line);
    }

    std::vector<std::string> events;

private:
    void record(std::string event) { events.push_back(std::move(event)); }
    void record_pointer(const char* kind, int x, int y, std::uint32_t time) {
        record(std::string("pointer_") + kind + " " + std::to_string(x) + " " + std::to_string(y) +
               " @" + std::to_string(time));
    }
};

class GameBaseTest : public ::testing::Test {
protected:
    // Screen size and clock are in place before the game is created, so all that follows runs on
    // them. If Initialize fails, the setup ends there; GoogleTest skips the test body but still
    // runs TearDown, with m_window at 0.
    void SetUp() override {
        ::setenv("PELICARDIA_SCREEN", "240x320", 1);
        platform::install_clock(&m_clock);
        m_instance = std::make_unique<AppInstance>();
        m_game = std::make_unique<RecordingGame>();
        ASSERT_TRUE(m_game->Initialize(u"ZARN Pelicardia"));
        m_window = m_game->window();
        // new_text gives what was logged since the last read, so this read drops the lines of the
        // setup.
        m_log.new_text();
    }
    // The window goes first, while the game that handles its destroy message still exists. That
    // leaves a WM_QUIT behind, so the queue is emptied before the next test. The clock is taken
    // out before m_clock, a member of this fixture, is gone.
    void TearDown() override {
        platform::destroy_window(m_window);
        m_game.reset();
        m_instance.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
        ::unsetenv("PELICARDIA_SCREEN");
    }

    // Bypasses the queue: the handlers have run by the time this returns, so events can be checked
    // right after it.
    std::intptr_t send(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
        return platform::send_message(m_window, message, wparam, lparam);
    }
    // data gives the kind of copy. size counts bytes and is passed apart from the text, so a test
    // can give a count that cuts a character in half. The structure and the text need to live only
    // until the call returns, yet the command line is handled later, in pump.
    void send_copy_data(std::uintptr_t data, const std::u16string& text, std::uint32_t size) {
        const platform::CopyData copy{data, size, text.data()};
        send(platform::WM_COPYDATA, 0, reinterpret_cast<std::intptr_t>(&copy));
    }
    void send_copy_data(const std::u16string& text) {
        // Two bytes for each UTF-16 unit and no terminator: "first" is sent as 10 bytes.
        send_copy_data(0, text, static_cast<std::uint32_t>(text.size() * 2));
    }
    // Handles what was posted, as the message loop would.
    void pump() {
        // peek_message takes the message off the queue, which is what lets the loop end. A WM_QUIT
        // is taken as well but not dispatched.
        platform::Message message;
        while (platform::peek_message(message) && message.message != platform::WM_QUIT) {
            platform::dispatch_message(message);
        }
    }
    testing::TemporaryFolder m_folder;
    testing::LogCapture m_log;
    platform::ManualClock m_clock{5000};
    std::unique_ptr<AppInstance> m_instance;
    std::unique_ptr<RecordingGame> m_game;
    // TearDown destroys the window by this handle, so a test that opens another game window has to
    // store the new handle here.
    WindowHandle m_window = 0;
};

struct InputCase {
    const char* name;
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    std::vector<std::string> events;
    std::string log;
};

// Listed by its name, not its bytes.
void PrintTo(const InputCase& row, std::ostream* out) {
    *out << row.name;
}

class GameBaseInput : public GameBaseTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(GameBaseInput, BecomesTheGameEventAndItsLogLine) {
    // Pointer events take their time from the current message, which a sent message does not fill
    // in. 4321 differs from the clock's 5000, so a line shows which of the two it used.
    m_game->current_message().time = 4321;
    send(GetParam().message, GetParam().wparam, GetParam().lparam);
    EXPECT_EQ(m_game->events, GetParam().events);
    EXPECT_EQ(m_log.new_text(), GetParam().log);
}

using platform::WM_ACTIVATE;
using platform::WM_CHAR;
using platform::WM_KEYDOWN;
using platform::WM_KEYUP;
using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;
using platform::WM_MOUSEMOVE;

// Bit 30 of a key message's lParam says the key was already down, so 0x40000001 gives nothing. A
// key up is still reported with that bit set; 0xC0000001 is logged as the signed 32-bit value
// -1073741823. Characters use the low 16 bits: 0x10041 becomes 0x41, A. Pointer messages hold x in
// the low half and y in the high half, both unsigned, so 0xFFFE is 65534 and not -2. WM_ACTIVATE
// looks at the low word alone, so 0x10000 deactivates.
INSTANTIATE_TEST_SUITE_P(
    Messages, GameBaseInput,
    ::testing::Values(
        InputCase{"FirstPress",
                  WM_KEYDOWN,
                  'A',
                  1,
                  {"key_down A"},
                  "WM_KEYDOWN = 65(A) lParam=1 ticks=5000\n"},
        InputCase{"AutoRepeatGivesNothing", WM_KEYDOWN, 'A', 0x40000001, {}, ""},
        InputCase{"KeyUpAfterAutoRepeat",
                  WM_KEYUP,
                  'A',
                  0xC0000001,
                  {"key_up A"},
                  "WM_KEYUP = 65(A) lParam=-1073741823 ticks=5000\n"},
        InputCase{"UnknownVirtualKeyIsNone",
                  WM_KEYDOWN,
                  116,
                  1,
                  {"key_down None"},
                  "WM_KEYDOWN = 116(None) lParam=1 ticks=5000\n"},
        InputCase{"EscapeIsEsc",
                  WM_KEYDOWN,
                  27,
                  1,
                  {"key_down Esc"},
                  "WM_KEYDOWN = 27(Esc) lParam=1 ticks=5000\n"},
        InputCase{"CharacterIsTheLow16Bits",
                  WM_CHAR,
                  0x10041,
                  1,
                  {"char A"},
                  "WM_CHAR=A lParam=1 ticks=5000\n"},
        InputCase{
            "PointerDown", WM_LBUTTONDOWN, 1, (20 << 16) | 10, {"pointer_down 10 20 @4321"}, ""},
        InputCase{"PointerMoveIsUnsigned",
                  WM_MOUSEMOVE,
                  0,
                  (0xFFFF << 16) | 0xFFFE,
                  {"pointer_move 65534 65535 @4321"},
                  ""},
        InputCase{"PointerUp", WM_LBUTTONUP, 0, (7 << 16) | 3, {"pointer_up 3 7 @4321"}, ""},
        InputCase{"Activate", WM_ACTIVATE, 1, 0, {"activate"}, ""},
        InputCase{"DeactivateWhenTheLowWordIsZero", WM_ACTIVATE, 0x10000, 0, {"deactivate"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameBaseTest, ActivationSwitchesInactive) {
    EXPECT_FALSE(m_game->is_inactive());
    send(WM_ACTIVATE, 0, 0);
    EXPECT_TRUE(m_game->is_inactive());
    send(WM_ACTIVATE, 2, 0);
    EXPECT_FALSE(m_game->is_inactive());
}

struct Turn {
    int orientation;
    int x;
    int y;
};

// Listed by its orientation, not its bytes.
void PrintTo(const Turn& row, std::ostream* out) {
    *out << row.orientation;
}

class Orientation : public ::testing::TestWithParam<Turn> {};

// Turned coordinates are subtracted from the full width or height, with no further 1 taken off.
// One turn moves 10, 20 to x = 20 and y = 240 - 10 = 230, two give 230 and 320 - 20 = 300, and
// three give 300 and 10.
TEST_P(Orientation, TurnsAPointerOnA240By320Screen) {
    EXPECT_EQ(turn_by_orientation(GetParam().orientation, 240, 320, 10, 20),
              std::pair(GetParam().x, GetParam().y));
}

INSTANTIATE_TEST_SUITE_P(QuarterTurns, Orientation,
                         ::testing::Values(Turn{0, 10, 20}, Turn{1, 20, 230}, Turn{2, 230, 300},
                                           Turn{3, 300, 10}),
                         [](const auto& info) { return std::to_string(info.param.orientation); });

// WM_COPYDATA stores the command line and posts WM_MY_COPYDATA, so no handler runs before pump.
// Each posted message then takes the newest line still stored: the first finds both and takes
// "second", the next is left with "first".
TEST_F(GameBaseTest, ForwardedCommandLinesAreHandledMostRecentFirst) {
    send_copy_data(u"first");
    send_copy_data(u"second");
    EXPECT_TRUE(m_game->events.empty());
    pump();
    EXPECT_EQ(m_game->events, (std::vector<std::string>{"other_instance_started \"second\"",
                                                        "other_instance_started \"first\""}));
    EXPECT_EQ(m_log.new_text(), "WM_COPYDATA\n"
                                "WM_COPYDATA\n"
                                "WM_MY_COPYDATA\n"
                                "Calling on_other_instance_started cmd_line=second\n"
                                "GameBase::bring_to_front 1\n"
                                "GameBase::bring_to_front 2\n"
                                "GameBase::on_other_instance_started\n"
                                "WM_MY_COPYDATA\n"
                                "Calling on_other_instance_started cmd_line=first\n"
                                "GameBase::bring_to_front 1\n"
                                "GameBase::bring_to_front 2\n"
                                "GameBase::on_other_instance_started\n");
}

TEST_F(GameBaseTest, ThePlaceholderArrivesAsAnEmptyCommandLine) {
    send_copy_data(u"%CommandLineEmpty%");
    pump();
    EXPECT_EQ(m_game->events, (std::vector<std::string>{"other_instance_started \"\""}));
}

TEST_F(GameBaseTest, AnOddByteCountDropsTheHalfCharacter) {
    // 5 bytes hold two whole UTF-16 units, a and b. The fifth is half of c and is left out.
    send_copy_data(0, u"abc", 5);
    pump();
    EXPECT_EQ(m_game->events, (std::vector<std::string>{"other_instance_started \"ab\""}));
}

TEST_F(GameBaseTest, CopyDataOfAnotherKindIsOnlyLogged) {
    send_copy_data(1, u"other", 10);
    // Pumping shows that nothing was posted, as a WM_MY_COPYDATA would have logged its own line.
    pump();
    EXPECT_TRUE(m_game->events.empty());
    EXPECT_EQ(m_log.new_text(), "WM_COPYDATA\n");
}

TEST_F(GameBaseTest, MyCopyDataWithNothingPendingIsOnlyLogged) {
    send(WM_MY_COPYDATA, 0, 0);
    EXPECT_TRUE(m_game->events.empty());
    EXPECT_EQ(m_log.new_text(), "WM_MY_COPYDATA\n");
}

// The two numbered log lines mark the entry and the point past the check that the window is
// enabled. A disabled window gets just the first, a result of false, and no change.
TEST_F(GameBaseTest, BringToFrontRestoresTheWindowAndMakesItTheForegroundWindow) {
    platform::show_window(m_window, platform::SW_HIDE);
    EXPECT_TRUE(m_game->bring_to_front());
    EXPECT_TRUE(platform::is_window_visible(m_window));
    EXPECT_EQ(platform::foreground_window(), m_window);
    EXPECT_EQ(m_log.new_text(), "GameBase::bring_to_front 1\nGameBase::bring_to_front 2\n");
}

TEST_F(GameBaseTest, BringToFrontDoesNothingWhileTheWindowIsDisabled) {
    platform::enable_window(m_window, false);
    platform::show_window(m_window, platform::SW_HIDE);
    EXPECT_FALSE(m_game->bring_to_front());
    EXPECT_FALSE(platform::is_window_visible(m_window));
    EXPECT_NE(platform::foreground_window(), m_window);
    EXPECT_EQ(m_log.new_text(), "GameBase::bring_to_front 1\n");
}

// on_destroy runs inside destroy_window, so its event is there before the queue is read. The quit
// does not depend on the handler, which here does nothing but record.
TEST_F(GameBaseTest, DestroyCallsOnDestroyAndPostsQuit) {
    platform::destroy_window(m_window);
    EXPECT_EQ(m_game->events, (std::vector<std::string>{"destroy"}));
    platform::Message message;
    ASSERT_TRUE(platform::peek_message(message));
    EXPECT_EQ(message.message, platform::WM_QUIT);
}

TEST_F(GameBaseTest, CloseDestroysTheWindow) {
    send(platform::WM_CLOSE, 0, 0);
    EXPECT_FALSE(platform::is_window(m_window));
    EXPECT_EQ(m_game->events, (std::vector<std::string>{"destroy"}));
}

// The class's procedure calls handlers for the game's own window alone. The second window's key
// press is not recorded, and its WM_CLOSE destroys it by default treatment, without a destroy
// event.
TEST_F(GameBaseTest, OtherWindowsOfTheClassGoToTheDefaultProcedure) {
    const WindowHandle other = platform::create_window(m_instance->window_class_name(), u"other",
                                                       platform::WS_VISIBLE, 0, 0, 1, 1);
    platform::send_message(other, WM_KEYDOWN, 'A', 1);
    platform::send_message(other, platform::WM_CLOSE, 0, 0);
    EXPECT_TRUE(m_game->events.empty());
    EXPECT_FALSE(platform::is_window(other));
}

TEST_F(GameBaseTest, SettingsChangeDetectsTheOrientationFromTheDeviceProfile) {
    send(platform::WM_WININICHANGE, 0, 0);
    EXPECT_EQ(m_log.new_text(),
              "ChangeDisplaySettingsEx result=0 Orientation=0 Width=240 Heiht=320 "
              "DevWidth=240 DevHeiht=320 BugWidth=240 BugHeiht=320\n");
    // Orientation 0 leaves the point as it is, and the time is 0 because this test sets none in
    // current_message.
    send(WM_LBUTTONDOWN, 1, (20 << 16) | 10);
    EXPECT_EQ(m_game->events, (std::vector<std::string>{"pointer_down 10 20 @0"}));
}

TEST_F(GameBaseTest, InitializeCreatesAVisibleWindowOfTheApplicationClass) {
    EXPECT_EQ(platform::window_class_name(m_window), m_instance->window_class_name());
    EXPECT_EQ(platform::window_text(m_window), u"ZARN Pelicardia");
    EXPECT_TRUE(platform::is_window_visible(m_window));
    EXPECT_EQ(platform::window_parent(m_window), 0);
}

TEST_F(GameBaseTest, ALaterGameBaseCreatesItsWindowWithTheClassAlreadyRegistered) {
    // The old game has to exist still when its window is destroyed. The WM_QUIT this posts stays
    // in the queue without getting in the way, since the key press below is sent, not posted.
    platform::destroy_window(m_window);
    m_game = std::make_unique<RecordingGame>();
    ASSERT_TRUE(m_game->Initialize(u"ZARN Pelicardia"));
    m_window = m_game->window();
    EXPECT_EQ(m_log.new_text(), "GameBase::Initialize hwnd=" + std::to_string(m_window) + "\n");
    send(WM_KEYDOWN, 'B', 1);
    EXPECT_EQ(m_game->events, (std::vector<std::string>{"key_down B"}));
}

} // namespace
} // namespace pelicardia
