/*
 * Checks File and read_text against real files in a temporary folder. The File tests cover opening
 * modes, positions, names that differ in case or slashes, and symlinks. The read_text tests then
 * build on an open File: it reads from the current position and fills either a narrow or a wide
 * string, depending on what the bytes look like. Expected contents are checked on disk through
 * separate helpers, not through File itself.
 */
#include "runtime/file.h"

#include "platform/text.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

class FileTest : public ::testing::Test {
protected:
    // File takes UTF-16 names, while the checks on disk use file() below. Both lead to the same
    // place in the temporary folder.
    std::u16string path(const std::string& name) const {
        return platform::utf8_to_utf16((m_folder / name).string());
    }
    fs::path file(const std::string& name) const { return m_folder / name; }

    testing::TemporaryFolder m_folder;
};

TEST_F(FileTest, AMissingFileOpensForReadingAsNothing) {
    // The failed open does not throw. Each later call reports zero or false, and nothing is
    // created on disk.
    File missing(path("missing"), FileMode::read);
    char buffer[4];
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(missing.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(missing.write("x", 1), 0u);
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_EQ(missing.skip(2), 0);
    EXPECT_FALSE(missing.seek(1));
    EXPECT_EQ(missing.tell(), 0u);
    EXPECT_FALSE(missing.flush());
    EXPECT_FALSE(fs::exists(file("missing")));
}

struct ModeRow {
    const char* name;
    FileMode mode;
    std::string before; // "" for no file
    std::uint64_t position_after_open;
    std::string after; // once "xy" was written
};

TEST_F(FileTest, ModesCreateTruncateOrAppend) {
    const ModeRow rows[] = {
        {"write empties", FileMode::write, "abc", 0, "xy"},
        {"write creates", FileMode::write, "", 0, "xy"},
        {"append keeps and goes to the end", FileMode::append, "abc", 3, "abcxy"},
        {"append creates", FileMode::append, "", 0, "xy"},
        {"read and write keeps", FileMode::read_write, "abc", 0, "xyc"},
        {"read and write creates", FileMode::read_write, "", 0, "xy"},
    };
    for (const ModeRow& row : rows) {
        // Each row starts without the file, so an empty "before" really tests creation.
        fs::remove(file("mode"));
        if (!row.before.empty()) {
            write_bytes(file("mode"), row.before);
        }
        {
            // The inner block closes the file before its bytes are read back. Under read_write the
            // position starts at 0 and nothing is cut off, so "xy" over "abc" leaves "xyc".
            File opened(path("mode"), row.mode);
            ASSERT_TRUE(opened.is_open()) << row.name;
            EXPECT_EQ(opened.tell(), row.position_after_open) << row.name;
            EXPECT_EQ(opened.write("xy", 2), 2u) << row.name;
        }
        EXPECT_EQ(read_bytes(file("mode")), row.after) << row.name;
    }
}

TEST_F(FileTest, ReadsSeeksAndSkips) {
    write_bytes(file("digits"), "0123456789");
    File digits(path("digits"), FileMode::read);
    char buffer[4] = {};
    EXPECT_EQ(digits.size(), 10u);
    // skip returns the distance moved. From 3 the read goes to 7, and going back 2 gives 5. A skip
    // of -100 is refused as a whole instead of stopping at 0, while 100 forward leads to 105,
    // where reads give nothing. From 9 a single byte is left.
    EXPECT_EQ(digits.skip(3), 3);
    EXPECT_EQ(digits.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(digits.skip(-2), -2);
    EXPECT_EQ(digits.tell(), 5u);
    EXPECT_EQ(digits.skip(-100), 0); // before the beginning: the position stays
    EXPECT_EQ(digits.tell(), 5u);
    EXPECT_EQ(digits.skip(100), 100); // past the end is allowed
    EXPECT_EQ(digits.tell(), 105u);
    EXPECT_EQ(digits.read(buffer, 4), 0u);
    EXPECT_TRUE(digits.seek(9));
    EXPECT_EQ(digits.read(buffer, 4), 1u);
    EXPECT_EQ(digits.write("x", 1), 0u); // opened for reading only
}

TEST_F(FileTest, NamesDifferingInCaseAreOneFile) {
    write_bytes(file("Data/English.lng"), "hello");
    File read(path("data/english.lng"), FileMode::read);
    char buffer[5];
    ASSERT_TRUE(read.is_open());
    EXPECT_EQ(read.read(buffer, 5), 5u);
    {
        // The name is matched to the existing file even when writing, so that file is emptied and
        // no second one appears beside it. The single directory entry counted below confirms it.
        File rewritten(path("DATA/ENGLISH.LNG"), FileMode::write);
        EXPECT_EQ(rewritten.write("bye", 3), 3u);
    }
    EXPECT_EQ(read_bytes(file("Data/English.lng")), "bye");
    EXPECT_EQ(std::distance(fs::directory_iterator(file("Data")), fs::directory_iterator()), 1);
}

TEST_F(FileTest, NamesMayUseBackslashes) {
    write_bytes(file("skins/default/default.skin"), "skin");
    // The folder part keeps its forward slashes, so the name mixes both kinds.
    const std::u16string backslashed = path("") + u"\\skins\\default\\default.skin";
    EXPECT_EQ(File(backslashed, FileMode::read).size(), 4u);
}

TEST_F(FileTest, CanRefuseASymlink) {
    write_bytes(file("victim"), "keep");
    fs::create_symlink(file("victim"), file("link"));
    // Write mode empties what it opens, so the untouched victim shows that the link was refused
    // before anything was truncated. Without the extra argument a link is followed, as the read
    // below shows.
    EXPECT_FALSE(File(path("link"), FileMode::write, platform::Symlinks::refuse).is_open());
    EXPECT_EQ(read_bytes(file("victim")), "keep");
    EXPECT_EQ(File(path("link"), FileMode::read).size(), 4u);
}

struct TextRow {
    const char* name;
    std::string bytes;
    std::int64_t skip_first;
    std::size_t maximum;
    bool is_wide;
    // Exactly one of the two strings is set. The other must keep the "unset" it had before the
    // call.
    std::string narrow; // "unset" where it is left alone
    std::u16string wide;
};

TEST_F(FileTest, ReadTextTellsUtf16ByItsMarkAndEvenLength) {
    using namespace std::string_literals;
    // Text is wide only if it starts with FF FE and the count of bytes read is even: the mark with
    // 4 more bytes is wide, with "abc" it makes 5 and stays narrow, mark included. A maximum of 3
    // cuts 6 bytes to an odd count, so that row is narrow too. Literals are split after \xFE
    // because a following A or a would be taken as another hex digit, and the s suffix keeps the
    // zero bytes that would otherwise end the string.
    const TextRow rows[] = {
        {"empty", "", 0, 100, false, "", u"unset"},
        {"one byte", "A", 0, 100, false, "A", u"unset"},
        {"exactly the mark", "\xFF\xFE", 0, 100, true, "unset", u""},
        {"mark and text",
         "\xFF\xFE"
         "A\0\x16\x04"s,
         0, 100, true, "unset", u"A\u0416"},
        {"mark and an odd count",
         "\xFF\xFE"
         "abc",
         0, 100, false,
         "\xFF\xFE"
         "abc",
         u"unset"},
        {"big-endian mark", "\xFE\xFF\0A"s, 0, 100, false, "\xFE\xFF\0A"s, u"unset"},
        {"UTF-8 signature", "\xEF\xBB\xBFok", 0, 100, false, "\xEF\xBB\xBFok", u"unset"},
        {"at most maximum",
         "\xFF\xFE"
         "A\0B\0"s,
         0, 3, false,
         "\xFF\xFE"
         "A",
         u"unset"},
        {"the rest of the stream",
         "xx\xFF\xFE"
         "A\0"s,
         2, 100, true, "unset", u"A"},
        {"nothing left", "abc", 5, 100, false, "", u"unset"},
    };
    for (const TextRow& row : rows) {
        write_bytes(file("text"), row.bytes);
        File text(path("text"), FileMode::read);
        // The mark is looked for at the current position, not at the start of the file. Skipping 5
        // in a file of 3 bytes lands past the end and gives empty narrow text.
        text.skip(row.skip_first);
        std::string narrow = "unset";
        std::u16string wide = u"unset";
        EXPECT_EQ(read_text(text, narrow, wide, row.maximum), row.is_wide) << row.name;
        EXPECT_EQ(narrow, row.narrow) << row.name;
        EXPECT_EQ(wide, row.wide) << row.name;
    }
}

TEST_F(FileTest, ReadTextWideDecodesEightBitTextAsUtf8) {
    write_bytes(file("utf8"), "Zo\xC3\xAB");
    File utf8(path("utf8"), FileMode::read);
    EXPECT_EQ(read_text_wide(utf8, 100), u"Zo\u00EB");
    // to_utf16le adds no mark of its own, so it is put in front by hand. Without it the bytes
    // would be decoded as UTF-8.
    write_bytes(file("utf16"), "\xFF\xFE" + platform::to_utf16le(u"Zo\u00EB"));
    File utf16(path("utf16"), FileMode::read);
    EXPECT_EQ(read_text_wide(utf16, 100), u"Zo\u00EB");
}

TEST_F(FileTest, ReadTextOfAClosedStreamGivesEmptyText) {
    File missing(path("missing"), FileMode::read);
    std::string narrow = "unset";
    std::u16string wide = u"unset";
    EXPECT_FALSE(read_text(missing, narrow, wide, 100));
    // The narrow string is emptied, not left alone, so a caller does not go on with old text after
    // a failed open.
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(wide, u"unset");
}

} // namespace
} // namespace pelicardia
