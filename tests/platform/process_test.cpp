/*
 * Starts real programs, either small scripts written into a temporary folder or tools found on the
 * path, and judges start_process by its return value and by what the children leave behind. A
 * child works at its own pace, so tests poll for its result with wait_for instead of expecting it
 * at once. The later tests look at the end of a child's life: that it is reaped and how its ending
 * is reported.
 */
#include "platform/process.h"

#include "platform/text.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <sys/wait.h>
#include <thread>

namespace pelicardia::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for a child's result; the bound only keeps a broken test from hanging.
bool wait_for(const std::function<bool()>& condition) {
    // The steady clock is used so that a change of the system time cannot shorten or stretch the
    // bound.
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    // The condition is asked before the deadline, so one that already holds returns without any
    // sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ProcessTest : public ::testing::Test {
protected:
    std::u16string path(const std::string& name) const {
        return utf8_to_utf16((m_folder / name).string());
    }
    // The execute permission in owner_all is what lets the written file be started as a program.
    void write_program(const std::string& name, const std::string& text) const {
        testing::write_bytes(m_folder / name, text);
        fs::permissions(m_folder / name, fs::perms::owner_all);
    }

    testing::TemporaryFolder m_folder;
};

TEST_F(ProcessTest, ArgumentsArriveExactlyAsGiven) {
    // The program writes its arguments NUL-separated, then renames the file into place.
    write_program("echo-arguments", "#!/bin/sh\n"
                                    "printf '%s\\0' \"$@\" > \"$0.part\"\n"
                                    "mv \"$0.part\" \"$0.out\"\n");
    // Each entry would be split, expanded, dropped or run by a shell that read it unquoted. NUL
    // separates the results because an argument can hold a line break but not a NUL. The empty
    // argument therefore shows up as a lone NUL.
    const std::vector<std::u16string> arguments = {
        u"two words", u"\"quoted\"", u"it's",        u"$HOME",   u"",
        u"a;b|c&&d",  u"*",          u"line\nbreak", u"Zo\u00EB"};
    ASSERT_TRUE(start_process(path("echo-arguments"), arguments));
    // The script's rename happens within one folder, so once the .out name exists its content is
    // complete.
    ASSERT_TRUE(wait_for([&] { return fs::exists(m_folder / "echo-arguments.out"); }));
    std::string expected;
    for (const std::u16string& argument : arguments) {
        expected += utf16_to_utf8(argument) + '\0';
    }
    EXPECT_EQ(testing::read_bytes(m_folder / "echo-arguments.out"), expected);
}

TEST_F(ProcessTest, FindsProgramsOnThePath) {
    ASSERT_TRUE(start_process(u"touch", {path("made by touch")}));
    EXPECT_TRUE(wait_for([&] { return fs::exists(m_folder / "made by touch"); }));
}

TEST_F(ProcessTest, NothingRunsThroughAShell) {
    const std::string marker = (m_folder / "marker").string();
    // The whole string is one program name here, and no such program exists. A shell would split
    // it at the space and create the marker.
    EXPECT_FALSE(start_process(utf8_to_utf16("touch " + marker), {}));
    // Without a "#!" line the kernel refuses to execute the file. Some exec functions of the C
    // library then retry with /bin/sh, which would create the marker.
    write_program("no-interpreter", "touch " + marker + "\n");
    EXPECT_FALSE(start_process(path("no-interpreter"), {}));
    EXPECT_FALSE(start_process(path("missing"), {}));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, FinishedChildrenAreReaped) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(start_process(u"true", {}));
    }
    // No child left at all, neither running nor a zombie.
    EXPECT_TRUE(wait_for([] {
        siginfo_t info{};
        // WNOWAIT leaves a finished child in place, so the check cannot do the reaping itself.
        // While children are still running, WNOHANG makes the call return 0, and polling goes on
        // until it fails with ECHILD.
        return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
    }));
}

TEST_F(ProcessTest, TellsHowTheProgramEnded) {
    // $$ is the script's own process id, so the shell kills itself and ends without an exit
    // status.
    write_program("killed", "#!/bin/sh\nkill -9 $$\n");
    const struct {
        const char* name;
        std::u16string program;
        bool succeeded;
    } cases[] = {
        {"status 0", u"true", true},
        {"status 1", u"false", false},
        {"killed by a signal", path("killed"), false},
    };
    for (const auto& row : cases) {
        // -1 means not reported yet; the callback turns it into 0 or 1. It is atomic so that the
        // callback may run on another thread.
        std::atomic<int> ended{-1};
        // The callback writes through a reference to this row's local, so the row waits for it
        // before going on.
        ASSERT_TRUE(start_process(row.program, {}, [&](bool succeeded) { ended = succeeded; }))
            << row.name;
        ASSERT_TRUE(wait_for([&] { return ended.load() >= 0; })) << row.name;
        EXPECT_EQ(ended.load(), row.succeeded ? 1 : 0) << row.name;
    }
}

} // namespace
} // namespace pelicardia::platform
