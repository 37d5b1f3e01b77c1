/*
 * Tests how a starting copy of the program finds one that already runs and hands over to it.
 * AppInstance takes a startup mutex, completes its window class name with the application name and
 * searches the top-level windows: a matching main window is sent the command line by WM_COPYDATA,
 * a matching dialog is only brought to the foreground. Most tests stand up fake windows inside the
 * test process, while the last group starts real copies and follows them through their logs. The
 * smartphone query is tested in between, in processes of its own because its answer is cached.
 */
#include "runtime/app_instance.h"

#include "platform/message_queue.h"
#include "platform/runtime_folder.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/fatal_error.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;
using platform::WindowHandle;

// What the windows of the running copy that the tests stand up received.
struct Received {
    WindowHandle window;
    std::uintptr_t data;
    std::u16string text;
};
// Global because a window procedure is a plain function with no access to the fixture. SetUp
// clears it, so entries from an earlier test cannot count.
std::vector<Received> received;

// The size arrives in bytes and is halved to get characters: the 16 characters of "call +49 30
// 1234" come as 32 bytes. The text is copied during the call, so the tests do not depend on the
// sender's buffer afterwards.
std::intptr_t copy_procedure(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
    if (message == platform::WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const platform::CopyData*>(lparam);
        received.push_back({window, copy->data,
                            std::u16string(static_cast<const char16_t*>(copy->bytes),
                                           copy->size / sizeof(char16_t))});
    }
    return platform::default_window_procedure(window, message, wparam, lparam);
}

class AppInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        received.clear();
        m_instance = std::make_unique<AppInstance>();
        // Reads away what the constructor may have logged, so that the exact comparisons in the
        // tests see only lines from the call under test.
        m_log.new_text();
    }
    void TearDown() override {
        // The instance goes first, while its scheduler window and the message queue still exist.
        m_instance.reset();
        platform::reset_windows();
        platform::reset_message_queue();
    }

    // Every class made here uses copy_procedure, the "#32770" dialogs and the near misses
    // included. An empty received list therefore proves that none of these windows was sent
    // anything.
    WindowHandle window(const std::u16string& class_name, const std::u16string& title,
                        WindowHandle parent = 0) {
        platform::register_class(platform::WindowClass{class_name, copy_procedure});
        return platform::create_window(class_name, title, platform::WS_VISIBLE, 0, 0, 1, 1, parent);
    }

    // Whether the startup mutex of "Pelicardia" is held, asked without waiting.
    static bool startup_mutex_is_held() {
        // The lock file is named after the completed window class name. If it cannot be opened,
        // the mutex counts as not held.
        const std::string path = platform::runtime_folder() + "/LacquerClass_Pelicardia.lock";
        const int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (probe < 0) {
            return false;
        }
        // An flock lock belongs to the open file description, so this second open conflicts even
        // with a lock held by the same process. Only EWOULDBLOCK means held, and errno is read
        // before close can change it. If the probe does get the lock, closing the descriptor gives
        // it up again.
        const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(probe);
        return held;
    }

    testing::TemporaryFolder m_folder;
    testing::LogCapture m_log;
    std::unique_ptr<AppInstance> m_instance;
};

// The destructor sets the pointer back to null. Each test's SetUp relies on that, since
// constructing an instance while another one lives is fatal.
TEST_F(AppInstanceTest, IsTheProcessWideInstanceWhileItLives) {
    EXPECT_EQ(AppInstance::instance(), m_instance.get());
    m_instance.reset();
    EXPECT_EQ(AppInstance::instance(), nullptr);
}

TEST_F(AppInstanceTest, TheWindowClassNameGainsTheApplicationNameInTheSearch) {
    EXPECT_EQ(m_instance->window_class_name(), u"LacquerClass_");
    const std::vector<platform::WindowInfo> windows = platform::local_windows();
    // The scheduler's window was created with the instance, before the application name was known,
    // so its class name carries the bare prefix. The later call extends the instance's own class
    // name.
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const auto& window) {
        return window.class_name == u"CActiveLacquerClass_";
    }));
    EXPECT_FALSE(m_instance->show_running_instance(u"", u"Pelicardia"));
    EXPECT_EQ(m_instance->window_class_name(), u"LacquerClass_Pelicardia");
}

struct HandOver {
    const char* name;
    std::u16string command_line;
    // What the running window receives. An empty command line travels as the marker
    // %CommandLineEmpty%, so the message still has a text in it.
    std::u16string sent;
};

// Listed by its name, not its bytes.
void PrintTo(const HandOver& row, std::ostream* out) {
    *out << row.name;
}

class AppInstanceHandOver : public AppInstanceTest,
                            public ::testing::WithParamInterface<HandOver> {};

TEST_P(AppInstanceHandOver, FindsTheRunningCopysWindowAndSendsItTheCommandLine) {
    const WindowHandle running = window(u"LacquerClass_Pelicardia", u"ZARN Pelicardia");
    EXPECT_TRUE(m_instance->show_running_instance(GetParam().command_line, u"Pelicardia"));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, running);
    EXPECT_EQ(received[0].data, 0u);
    EXPECT_EQ(received[0].text, GetParam().sent);
    // The log shows the command line as it was given, not the marker: in the "Empty" row the first
    // line ends right after "cmd_line=".
    EXPECT_EQ(m_log.new_text(), "Application::show_running_instance_open_bracket cmd_line=" +
                                    platform::utf16_to_utf8(GetParam().command_line) +
                                    "\n"
                                    "Hren 1\n"
                                    "Application::EnumProc window found hwnd=" +
                                    std::to_string(running) +
                                    " 1\n"
                                    "Application::EnumProc window found 2\n"
                                    "Hren 2 found=true\n");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, AppInstanceHandOver,
                         ::testing::Values(HandOver{"Given", u"call +49 30 1234",
                                                    u"call +49 30 1234"},
                                           HandOver{"Empty", u"", u"%CommandLineEmpty%"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each window misses by one property: a parent, the letter case, one character too few, one too
// many. The log has no "window found" line, so none of them counted even as a candidate.
TEST_F(AppInstanceTest, SkipsWindowsWithAParentAndClassesThatDoNotMatchExactly) {
    const WindowHandle owner = window(u"Owner", u"owner");
    window(u"LacquerClass_Pelicardia", u"ZARN Pelicardia", owner);
    window(u"lacquerclass_pelicardia", u"ZARN Pelicardia");
    window(u"LacquerClass_Pelicardi", u"ZARN Pelicardia");
    window(u"LacquerClass_Pelicardias", u"ZARN Pelicardia");
    EXPECT_FALSE(m_instance->show_running_instance(u"x", u"Pelicardia"));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(m_log.new_text(), "Application::show_running_instance_open_bracket cmd_line=x\n"
                                "Hren 1\n"
                                "Hren 2 found=false\n");
}

// The prefix has 13 characters and the name 25, which makes 38. The window's class has a 39th, the
// Z, but the comparison ends before it and the two count as equal. In "LacquerClass_Pelicardias",
// with 24 characters, the extra letter lies within the limit and prevents the match.
TEST_F(AppInstanceTest, ClassNamesAreReadAsFarAs38Characters) {
    const std::u16string name = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
    const WindowHandle running = window(u"LacquerClass_" + name + u"Z", u"");
    EXPECT_TRUE(m_instance->show_running_instance(u"x", name));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, running);
}

// Both windows would match, but the dialog decides: it gets the foreground, and the command line
// goes to neither. The caller still gets true, so the starting copy ends as it does after a
// hand-over. The log lacks the "hwnd=" line that goes with a main window.
TEST_F(AppInstanceTest, ADialogOfTheRunningCopyComesToTheForegroundAndGetsNothing) {
    const WindowHandle dialog = window(u"#32770", u"Pelicardia");
    window(u"LacquerClass_Pelicardia", u"ZARN Pelicardia");
    EXPECT_TRUE(m_instance->show_running_instance(u"x", u"Pelicardia"));
    EXPECT_EQ(platform::foreground_window(), dialog);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(m_log.new_text(), "Application::show_running_instance_open_bracket cmd_line=x\n"
                                "Hren 1\n"
                                "Application::EnumProc window found 2\n"
                                "Hren 2 found=true\n");
}

TEST_F(AppInstanceTest, ADialogWithAnotherTitleOrAParentIsNotTheRunningCopy) {
    const WindowHandle owner = window(u"Owner", u"owner");
    window(u"#32770", u"Pelicardia", owner);
    window(u"#32770", u"pelicardia");
    EXPECT_FALSE(m_instance->show_running_instance(u"x", u"Pelicardia"));
    // Creating a visible window does not make it the foreground window here, so 0 shows that the
    // search touched neither dialog.
    EXPECT_EQ(platform::foreground_window(), 0);
}

TEST_F(AppInstanceTest, TheStartupMutexIsHeldUntilReleased) {
    EXPECT_FALSE(m_instance->show_running_instance(u"", u"Pelicardia"));
    EXPECT_TRUE(startup_mutex_is_held());
    m_instance->release_startup_mutex();
    EXPECT_FALSE(startup_mutex_is_held());
    // A second release finds nothing held and changes nothing, so callers need not track whether
    // they have released already.
    m_instance->release_startup_mutex();
    EXPECT_FALSE(startup_mutex_is_held());
}

TEST_F(AppInstanceTest, ACopyThatFoundTheRunningOneReleasesTheMutexAsItEnds) {
    window(u"LacquerClass_Pelicardia", u"ZARN Pelicardia");
    EXPECT_TRUE(m_instance->show_running_instance(u"", u"Pelicardia"));
    // Finding the running copy does not release the mutex. It stays held for the rest of this
    // copy's life, and the destructor lets it go.
    EXPECT_TRUE(startup_mutex_is_held());
    m_instance.reset();
    EXPECT_FALSE(startup_mutex_is_held());
}

// A runtime folder open to everyone is refused, so no mutex can be made there. The search is then
// skipped altogether: the matching window below goes unnoticed, and the log has no "Hren" lines.
TEST_F(AppInstanceTest, WithoutAMutexItStartsAsIfNoCopyRan) {
    ::chmod(platform::runtime_folder().c_str(), 0777);
    window(u"LacquerClass_Pelicardia", u"ZARN Pelicardia");
    EXPECT_FALSE(m_instance->show_running_instance(u"x", u"Pelicardia"));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(m_log.new_text(), "Application::show_running_instance_open_bracket cmd_line=x\n"
                                "Application::show_running_instance_open_bracket mutex==0\n");
}

// 13 characters of prefix and 25 of name reach the limit of 38 exactly. The next test adds a Z,
// and the resulting 39 are fatal.
TEST_F(AppInstanceTest, AClassNameOf38CharactersIsAccepted) {
    EXPECT_FALSE(m_instance->show_running_instance(u"", u"ABCDEFGHIJKLMNOPQRSTUVWXY"));
    EXPECT_EQ(m_instance->window_class_name().size(), 38u);
}

TEST_F(AppInstanceTest, AClassNameOf39CharactersIsFatal) {
    // This style runs the test binary again up to the statement instead of just forking, so the
    // child builds its own fixture and meets the error in a process without leftover threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(m_instance->show_running_instance(u"", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: Application name is too long\\. Sorry\\. @ Application::Application");
}

TEST_F(AppInstanceTest, ASecondInstanceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fixture's instance is alive at this point, so the constructor finds the process-wide
    // pointer already set.
    EXPECT_EXIT(AppInstance second, ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: instance != 0 @ Application::Application");
}

struct Profile {
    const char* name;
    // The value given to PELICARDIA_KEYPAD. The two fields after it are the expected answer and
    // the expected name in the log.
    const char* keypad;
    bool smartphone;
    const char* platform_type;
};

// Listed by its name, not its bytes.
void PrintTo(const Profile& row, std::ostream* out) {
    *out << row.name;
}

class SmartphoneCapability : public ::testing::TestWithParam<Profile> {};

// Asks twice and reports both answers and the log on standard error.
[[noreturn]] void report_capability(const char* keypad) {
    ::setenv("PELICARDIA_KEYPAD", keypad, 1);
    const testing::LogCapture log;
    const bool first = static_capability_is_smartphone();
    const bool second = static_capability_is_smartphone();
    // A bool prints as 1 or 0, so two equal answers show as "11" or "00" ahead of the log text.
    std::cerr << "answers=" << first << second << "\n" << log.text();
    std::exit(0);
}

// Asked in a fresh process, since the answer is kept for the rest of the process.
TEST_P(SmartphoneCapability, FollowsTheDeviceProfileAndLogsOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testing::TemporaryFolder folder;
    // The closing $ ties the single log line to the end of the output. If the second question
    // logged as well, the pattern would not match.
    EXPECT_EXIT(report_capability(GetParam().keypad), ::testing::ExitedWithCode(0),
                std::string("answers=") + (GetParam().smartphone ? "11" : "00") +
                    "\nstatic_capability_is_smartphone=" + GetParam().platform_type + "\n$");
}

INSTANTIATE_TEST_SUITE_P(Devices, SmartphoneCapability,
                         ::testing::Values(Profile{"Keypad", "1", true, "SmartPhone"},
                                           Profile{"Touch", "0", false, "PocketPC"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two real copies of the program, each with a state folder of its own, so that what each one
// logs shows apart.
class RunningCopies : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path settings = m_folder / "XDG_CONFIG_HOME" / "pelicardia";
        fs::create_directories(settings);
        // The tests follow the copies through their logs, and logging is off without this setting.
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a copy starts.
        std::ofstream(settings / "registry.reg") << "Windows Registry Editor Version 5.00\r\n\r\n"
                                                    "[HKEY_CURRENT_USER\\Software\\ZARN]\r\n"
                                                    "\"Log\"=dword:00000001\r\n";
    }

    // The name selects the state folder, and with it the log that log_file and log_of read, so the
    // same name must be used for both. The headless display lets the copies run without a screen.
    std::unique_ptr<testing::ChildProcess> start(const std::string& name,
                                                 const std::vector<std::string>& arguments) {
        fs::create_directories(m_folder / name);
        return std::make_unique<testing::ChildProcess>(
            PELICARDIA_EXE, arguments,
            std::vector<std::string>{"XDG_STATE_HOME=" + (m_folder / name).string(),
                                     "PELICARDIA_DISPLAY=headless"});
    }

    fs::path log_file(const std::string& name) const {
        return m_folder / name / "pelicardia" / "pelicardia.txt";
    }
    std::string log_of(const std::string& name) const {
        return testing::read_log_file(log_file(name));
    }

    // Another process writes the log at its own pace, so the whole file is read again on each
    // attempt. The result is false if the line has not come by the time eventually gives up.
    bool logs_eventually(const std::string& name, const std::string& line) const {
        return testing::eventually([&] { return log_of(name).find(line) != std::string::npos; });
    }

    testing::TemporaryFolder m_folder;
};

struct Start {
    const char* name;
    std::vector<std::string> arguments;
    // The arguments joined by single spaces: "call" and "+49 30 1234" become "call +49 30 1234",
    // and the border between them is lost. Without arguments the running copy reports an empty
    // text, so the marker has been turned back by then.
    std::string command_line;
};

// Listed by its name, not its bytes.
void PrintTo(const Start& row, std::ostream* out) {
    *out << row.name;
}

class SecondStart : public RunningCopies, public ::testing::WithParamInterface<Start> {};

TEST_P(SecondStart, HandsItsCommandLineToTheRunningCopyAndEndsWithoutAWindow) {
    const auto first = start("first", {});
    // Once loaded, so that no loader line comes between the lines of the hand-over.
    ASSERT_TRUE(logs_eventually("first", "on_load_long_operation_complete() 2\n"));
    const auto second = start("second", GetParam().arguments);
    EXPECT_EQ(second->wait(), 0);
    EXPECT_TRUE(logs_eventually(
        "first", "Calling on_other_instance_started cmd_line=" + GetParam().command_line +
                     "\n"
                     "GameBase::bring_to_front 1\nGameBase::bring_to_front 2\n"));
    EXPECT_FALSE(fs::exists(log_file("second"))) << "a copy that hands over opens no log";
    // SIGTERM is the running copy's ordinary way out here: it must end with 0, not by the signal.
    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SecondStart,
    ::testing::Values(Start{"Arguments", {"call", "+49 30 1234"}, "call +49 30 1234"},
                      Start{"NoArguments", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunningCopies, OfTwoStartedAtOnceTheLaterWaitsForTheWindowAndFindsIt) {
    const auto a = start("a", {"from-a"});
    const auto b = start("b", {"from-b"});
    // Which copy wins is left to chance, so the test waits for either to end and sorts out the
    // roles afterwards. The condition asks whether an exit code is present, so an exit code of 0
    // counts too.
    ASSERT_TRUE(testing::eventually([&] { return a->exit_code() || b->exit_code(); }));
    const bool a_ended = a->exit_code().has_value();
    testing::ChildProcess& ended = a_ended ? *a : *b;
    testing::ChildProcess& running = a_ended ? *b : *a;
    const std::string ended_name = a_ended ? "a" : "b";
    const std::string running_name = a_ended ? "b" : "a";
    EXPECT_EQ(ended.exit_code(), 0);
    EXPECT_FALSE(running.exit_code());
    EXPECT_FALSE(fs::exists(log_file(ended_name))) << "a copy that hands over opens no log";
    // The survivor held its log lines back until the search had failed. Finding this one in the
    // file shows that they were written out once it knew it would stay.
    EXPECT_NE(log_of(running_name).find("Hren 2 found=false\n"), std::string::npos)
        << "the lines from before it knew it kept running";
    // Each copy got its own name in its argument, so the line proves that the text came from the
    // copy that ended.
    EXPECT_TRUE(logs_eventually(running_name, "Calling on_other_instance_started cmd_line=from-" +
                                                  ended_name + "\n"));
    running.signal(SIGTERM);
    EXPECT_EQ(running.wait(), 0);
}

} // namespace
} // namespace pelicardia
