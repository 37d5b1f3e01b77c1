/*
 * Tests the log from the setting that switches it down to the bytes in its file. Each call of
 * log() looks at the setting again, so a test changes the switch and sees the effect at its next
 * write. The file is UTF-16 with a byte order mark, and it starts afresh when the log goes from
 * off to on or when held lines are released. The last test leaves files aside and checks how
 * single values are formatted.
 */
#include "runtime/log.h"

#include "platform/text.h"
#include "runtime/fatal_error.h"
#include "runtime/settings.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;

std::string log_file_bytes(std::u16string_view text) {
    return "\xFF\xFE" + platform::to_utf16le(text);
}

class LogTest : public ::testing::Test {
protected:
    // A fresh folder has no settings, so this puts the null sink in place of an earlier test's.
    LogTest() { log(); }

    fs::path file() const { return m_folder / "XDG_STATE_HOME/pelicardia/test_runtime.txt"; }
    static void switch_log(std::uint32_t value) {
        // An ASSERT can only stand in a function returning void. A failure is reported and ends
        // this helper, but the calling test goes on.
        ASSERT_TRUE(reg_write_number(zarn_key, log_value, value));
    }

    testing::TemporaryFolder m_folder;
};

TEST_F(LogTest, WithoutTheSwitchNothingIsWritten) {
    log() << u"not written\n";
    switch_log(0);
    log() << u"not written either\n";
    // The parent folder is checked, which shows that not even a folder is made while the log is
    // off.
    EXPECT_FALSE(fs::exists(file().parent_path()));
}

TEST_F(LogTest, WritesUtf16WithAByteOrderMarkToAPrivateFolder) {
    switch_log(1);
    log() << u"Zo\u00EB " << 42 << u"\n";
    EXPECT_EQ(read_bytes(file()), log_file_bytes(u"Zo\u00EB 42\n"));
    EXPECT_EQ(fs::status(file().parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(LogTest, TurningItOnAgainStartsAFreshFile) {
    switch_log(1);
    log() << u"first\n";
    switch_log(0);
    log() << u"lost\n";
    EXPECT_EQ(read_bytes(file()), log_file_bytes(u"first\n"));
    // Going from 0 to 1 empties the file, so "first" is gone. The line written while the log was
    // off was dropped, not saved for later.
    switch_log(1);
    log() << u"second\n";
    EXPECT_EQ(read_bytes(file()), log_file_bytes(u"second\n"));
}

TEST_F(LogTest, AnotherNonZeroValueKeepsTheFile) {
    switch_log(1);
    log() << u"a";
    // Any value but 0 means on. Going from 1 to 2 is therefore no new start, and "b" follows "a".
    switch_log(2);
    log() << u"b";
    EXPECT_EQ(read_bytes(file()), log_file_bytes(u"ab"));
}

// A starting copy holds the file until it knows it keeps running: the log of a copy already
// running stays as it is meanwhile.
TEST_F(LogTest, AHeldFileIsLeftAloneAndThenStartsWithTheHeldLines) {
    switch_log(1);
    log() << u"running copy\n";
    hold_log_file();
    log() << u"early\n";
    EXPECT_EQ(read_bytes(file()), log_file_bytes(u"running copy\n"));
    // Releasing does not append: the old content is replaced, the held lines come first and later
    // ones follow. The line of the running copy is gone at the end.
    release_log_file();
    log() << u"late\n";
    EXPECT_EQ(read_bytes(file()), log_file_bytes(u"early\nlate\n"));
}

TEST_F(LogTest, NeverFollowsAPlantedSymlink) {
    const fs::path victim = m_folder / "victim";
    testing::write_bytes(victim, "keep");
    fs::create_directories(file().parent_path());
    fs::create_symlink(victim, file());
    switch_log(1);
    log() << u"x";
    // Neither is the link's target written nor the link replaced by a file, so the line is lost.
    EXPECT_EQ(read_bytes(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(LogTest, AFatalErrorReachesTheFile) {
    switch_log(1);
    EXPECT_EXIT(fatal_error(u"Test::place", u"broken"), ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: broken @ Test::place");
    // The child wrote this before it exited and the parent reads it afterwards, so fatal_error
    // must get its line to the disk itself.
    EXPECT_EQ(read_bytes(file()), log_file_bytes(u"Gluck: broken @ Test::place\n"));
}

TEST_F(LogTest, SwitchingWhileOtherThreadsWriteKeepsEveryWriteWhole) {
    constexpr std::u16string_view line = u"0123456789\n";
    switch_log(1);
    std::atomic<bool> done{false};
    const auto writer = [&] {
        while (!done) {
            log() << line;
        }
    };
    std::thread first(writer);
    std::thread second(writer);
    // The values end with 1, so the log is on at the end and the file holds what came after the
    // last switch from 0 to 1.
    for (const std::uint32_t value : {0u, 1u, 0u, 1u, 0u, 1u}) {
        switch_log(value);
        log() << line;
    }
    // Both writers must have ended before the file is read, or the last line could still be on its
    // way.
    done = true;
    first.join();
    second.join();
    const std::string bytes = read_bytes(file());
    ASSERT_TRUE(bytes.starts_with("\xFF\xFE"));
    const std::u16string text = platform::from_utf16le(std::string_view(bytes).substr(2));
    // A line has 11 characters. If the length is a multiple of 11 and each slice of 11 equals the
    // line, no write was torn, mixed with another or cut by a switch.
    ASSERT_EQ(text.size() % line.size(), 0u);
    for (std::size_t at = 0; at < text.size(); at += line.size()) {
        ASSERT_EQ(text.substr(at, line.size()), line) << "at " << at;
    }
}

class RecordingLog final : public Log {
public:
    // Formatting ends in this call, possibly in several pieces for one value, so the pieces are
    // appended and compared as a whole.
    void write(const char16_t* first, const char16_t* last) override { text.append(first, last); }
    void flush() override {}
    std::u16string text;
};

struct FormatRow {
    const char* name;
    std::function<void(Log&)> insert;
    std::u16string written;
};

TEST(LogFormats, EachValueIsWrittenAsTheTableSays) {
    // Unsigned int is written as signed, so 0xFFFFFFFF gives -1. Doubles get six decimals without
    // an exponent, and -0.0000004 rounds to zero but keeps its sign. A null text writes nothing,
    // and a pair is separated by one space.
    const FormatRow rows[] = {
        {"wide text", [](Log& l) { l << u"Zo\u00EB" << std::u16string(u" x"); }, u"Zo\u00EB x"},
        {"8-bit text is UTF-8", [](Log& l) { l << "Zo\xC3\xAB" << std::string("!"); },
         u"Zo\u00EB!"},
        {"no text", [](Log& l) { l << static_cast<const char16_t*>(nullptr); }, u""},
        {"character", [](Log& l) { l << u'\u00EB'; }, u"\u00EB"},
        {"negative", [](Log& l) { l << -42; }, u"-42"},
        {"unsigned as signed", [](Log& l) { l << 0xFFFFFFFFu; }, u"-1"},
        {"handle", [](Log& l) { l << -123456789012L; }, u"-123456789012"},
        {"long long", [](Log& l) { l << 9000000000LL; }, u"9000000000"},
        {"unsigned long", [](Log& l) { l << 7UL; }, u"7"},
        {"double", [](Log& l) { l << 1.5; }, u"1.500000"},
        {"small double", [](Log& l) { l << -0.0000004; }, u"-0.000000"},
        {"large double", [](Log& l) { l << 1e10; }, u"10000000000.000000"},
        {"true", [](Log& l) { l << true; }, u"true"},
        {"false", [](Log& l) { l << false; }, u"false"},
        {"pair", [](Log& l) { l << std::pair(480, -800); }, u"480 -800"},
    };
    for (const FormatRow& row : rows) {
        RecordingLog recording;
        row.insert(recording);
        EXPECT_EQ(recording.text, row.written) << row.name;
    }
}

} // namespace
} // namespace pelicardia
