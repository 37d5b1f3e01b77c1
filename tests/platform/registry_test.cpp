/*
 * Drives registry_query and registry_set against a registry.reg text file in a temporary config
 * folder, comparing the values returned and, where layout matters, the exact bytes on disk. Some
 * tests write through the registry and read the file back; others put a file in place first and
 * then query or change it. The two are also mixed, with an edit made between calls, to show that
 * the file on disk is what counts.
 */
#include "platform/registry.h"

#include "platform/text.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

namespace pelicardia::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// This key is the parent of the next one, so the tests also show that values of a key and of its
// subkey do not mix.
constexpr std::u16string_view zarn = u"Software\\ZARN";
constexpr std::u16string_view program = u"Software\\ZARN\\Pelicardia";

class RegistryTest : public ::testing::Test {
protected:
    fs::path file() const { return m_folder / "XDG_CONFIG_HOME/pelicardia/registry.reg"; }

    std::optional<RegistryValue> query(std::u16string_view key, std::u16string_view name) {
        return registry_query(RegistryRoot::current_user, key, name);
    }
    bool set(std::u16string_view key, std::u16string_view name, const RegistryValue& value) {
        return registry_set(RegistryRoot::current_user, key, name, value);
    }

    testing::TemporaryFolder m_folder;
};

TEST_F(RegistryTest, TheFileLiesInTheConfigFolderOfThisMoment) {
    EXPECT_EQ(registry_file_path(), utf8_to_utf16(file().string()));
    // A second temporary folder takes over the environment, so the expected path moves with it. A
    // path worked out once and remembered would still point into the first folder.
    testing::TemporaryFolder other;
    EXPECT_EQ(registry_file_path(),
              utf8_to_utf16((other / "XDG_CONFIG_HOME/pelicardia/registry.reg").string()));
}

TEST_F(RegistryTest, AQueryOfAMissingFileFindsNothingAndWritesNothing) {
    EXPECT_FALSE(query(zarn, u"Log").has_value());
    // Even the folder that would hold the file must not appear, since a query is a pure read.
    EXPECT_FALSE(fs::exists(file().parent_path()));
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheTextLayout) {
    // The trailing backslash is the hard part: written undoubled, it would escape the closing
    // quote.
    const std::u16string awkward = u"C:\\Program Files\\\"Zo\u00EB\"\\";
    ASSERT_TRUE(set(program, u"Language", registry_string(awkward)));
    ASSERT_TRUE(set(zarn, u"Log", registry_number(0xDEADBEEF)));
    // A line break cannot sit inside a quoted value, so this string is stored as hex(1), its
    // UTF-16 little-endian bytes. The break becomes 0a,00 and the text ends with the terminator
    // 00,00.
    ASSERT_TRUE(set(program, u"Lines", registry_string(u"one\ntwo")));
    // The explicit length 6 is needed because the data contains NULs; without it the string would
    // end after the "a".
    ASSERT_TRUE(set(program, u"Blob", RegistryValue{7, std::string("a\0b\0\0\0", 6)}));
    EXPECT_EQ(query(program, u"Language"), registry_string(awkward));
    EXPECT_EQ(query(zarn, u"Log"), registry_number(0xDEADBEEF));
    EXPECT_EQ(query(program, u"Lines"), registry_string(u"one\ntwo"));
    EXPECT_EQ(query(program, u"Blob"), (RegistryValue{7, std::string("a\0b\0\0\0", 6)}));
    // Sections stand in the order in which their keys were first written. Lines and Blob join the
    // existing program section although the other key was written between them and Language.
    EXPECT_EQ(read_bytes(file()),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\n"
              "\"Language\"=\"C:\\\\Program Files\\\\\\\"Zo\xC3\xAB\\\"\\\\\"\n"
              "\"Lines\"=hex(1):6f,00,6e,00,65,00,0a,00,74,00,77,00,6f,00,00,00\n"
              "\"Blob\"=hex(7):61,00,62,00,00,00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\ZARN]\n"
              "\"Log\"=dword:deadbeef\n");
}

// Gathers what a person might type: CRLF line ends, other letter case, a comment, a short dword,
// hex data continued with a backslash, a malformed number, a deletion mark, a default value and a
// name given twice.
constexpr std::string_view hand_written = "Windows Registry Editor Version 5.00\r\n"
                                          "\r\n"
                                          "; written by hand\r\n"
                                          "[HKEY_CURRENT_USER\\SOFTWARE\\zarn]\r\n"
                                          "\"LOG\"=dword:1\r\n"
                                          "\"Path\"=hex(2):25,00,41,00,\\\r\n"
                                          "  42,00,00,00\r\n"
                                          "\"Broken\"=dword:zz\r\n"
                                          "\"Deleted\"=-\r\n"
                                          "\r\n"
                                          "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\r\n"
                                          "@=\"default\"\r\n"
                                          "\"Language\"=\"english\"\r\n"
                                          "\"Photo\"=hex:01,ff\r\n"
                                          "\"Language\"=\"deutsch\"\r\n";

TEST_F(RegistryTest, ReadsAFileWrittenByHand) {
    write_bytes(file(), hand_written);
    EXPECT_EQ(query(zarn, u"log"), registry_number(1)); // keys and names ignore case
    // The continued line is joined to the first: 25,00,41,00 and 42,00,00,00 give eight bytes.
    EXPECT_EQ(query(zarn, u"Path"), (RegistryValue{2, std::string("%\0A\0B\0\0\0", 8)}));
    // "zz" is no hexadecimal number, so the value counts as absent and not as 0.
    EXPECT_FALSE(query(zarn, u"Broken").has_value());
    EXPECT_FALSE(query(zarn, u"Deleted").has_value());
    // The empty name stands for the key's default value, written as @ in the file.
    EXPECT_EQ(query(program, u""), registry_string(u"default"));
    EXPECT_EQ(query(program, u"Language"), registry_string(u"deutsch")); // the last one counts
    // Plain "hex:" without a number in brackets means binary data.
    EXPECT_EQ(query(program, u"Photo"), (RegistryValue{REG_BINARY, "\x01\xFF"}));
}

TEST_F(RegistryTest, ReadsUtf16AsRegeditWritesIt) {
    // The bytes FF FE are the UTF-16 little-endian byte order mark, which tells this layout apart
    // from UTF-8.
    write_bytes(file(),
                "\xFF\xFE" +
                    to_utf16le(u"Windows Registry Editor Version 5.00\r\n\r\n"
                               u"[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\r\n"
                               u"\"Language\"=\"\u0440\u0443\u0441\u0441\u043A\u0438\u0439\"\r\n"));
    EXPECT_EQ(query(program, u"Language"),
              registry_string(u"\u0440\u0443\u0441\u0441\u043A\u0438\u0439"));
}

TEST_F(RegistryTest, ARewriteKeepsOtherKeysAndWhatItDidNotUnderstand) {
    write_bytes(file(), hand_written);
    // The name matches "LOG" without regard to case. The line keeps the spelling found in the
    // file, and only its data changes, from 1 to eight digits of zero.
    ASSERT_TRUE(set(zarn, u"Log", registry_number(0)));
    ASSERT_TRUE(set(u"Software\\Other", u"New", registry_string(u"x")));
    // Lines that were not set come back with their text unchanged, including the malformed one,
    // the deletion mark, both Language lines and the two-line hex value. Line ends become LF and
    // the blank lines are laid out anew, so the comment now follows the header directly. The new
    // key goes to the end.
    EXPECT_EQ(read_bytes(file()), "Windows Registry Editor Version 5.00\n"
                                  "; written by hand\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\SOFTWARE\\zarn]\n"
                                  "\"LOG\"=dword:00000000\n"
                                  "\"Path\"=hex(2):25,00,41,00,\\\n"
                                  "  42,00,00,00\n"
                                  "\"Broken\"=dword:zz\n"
                                  "\"Deleted\"=-\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\n"
                                  "@=\"default\"\n"
                                  "\"Language\"=\"english\"\n"
                                  "\"Photo\"=hex:01,ff\n"
                                  "\"Language\"=\"deutsch\"\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                  "\"New\"=\"x\"\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()),
              1); // no temporary file is left
}

// Files as other editors leave them. Each is understood at once, and rewrites (two, as two runs
// of the program make) keep what every value means and add only the value written.
TEST_F(RegistryTest, RewritesOfAwkwardFilesKeepEveryValue) {
    struct Case {
        const char* name;
        std::string content;
    };
    const std::string header = "Windows Registry Editor Version 5.00";
    const std::string zarn_key = "[HKEY_CURRENT_USER\\Software\\ZARN]";
    const std::string program_key = "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]";
    // In the first row a backslash promises more hex data, but a blank line or the end of the file
    // follows. If a rewrite kept the backslash and dropped that blank line, the next key header
    // could be taken for data. In the second row the doubled CR must not pass for an empty line
    // between 01 and its continuation 02.
    const Case cases[] = {
        {"hex data ending in a dangling backslash",
         header + "\n\n" + zarn_key + "\n\"Log\"=dword:00000000\n\"Blob\"=hex:01,02,\\\n\n" +
             program_key + "\n\"Sorting\"=dword:00000002\n\"Tail\"=hex:0a,\\\n"},
        {"CR CR LF line ends", header + "\r\r\n\r\r\n" + zarn_key +
                                   "\r\r\n\"Log\"=dword:00000000\r\r\n" +
                                   "\"Blob\"=hex:01,\\\r\r\n  02\r\r\n" + program_key +
                                   "\r\r\n\"Sorting\"=dword:00000002\r\r\n"},
        {"CR line ends", header + "\r\r" + zarn_key + "\r\"Log\"=dword:00000000\r" +
                             "\"Blob\"=hex:01,02\r" + program_key +
                             "\r\"Sorting\"=dword:00000002\r"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        write_bytes(file(), row.content);
        // Run before and after the rewrites, because the three files differ in form but hold the
        // same Log, Sorting and Blob.
        const auto check = [&] {
            EXPECT_EQ(query(zarn, u"Log"), registry_number(0));
            EXPECT_EQ(query(program, u"Sorting"), registry_number(2));
            EXPECT_EQ(query(zarn, u"Blob"), (RegistryValue{REG_BINARY, std::string("\1\2", 2)}));
        };
        check();
        // The second run has to replace the line the first one added; the count of Language lines
        // below shows whether it did.
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(set(program, u"Language", registry_string(u"english")));
        }
        // A copy renamed over the file makes the next query read it afresh.
        const fs::path copy = file().string() + ".copy";
        fs::copy_file(file(), copy);
        fs::rename(copy, file());
        check();
        EXPECT_EQ(query(program, u"Language"), registry_string(u"english"));
        const std::string rewritten = read_bytes(file());
        std::size_t languages = 0;
        // Each search starts one character past the last hit, so the same hit is not counted
        // again.
        for (std::size_t at = rewritten.find("\"Language\""); at != std::string::npos;
             at = rewritten.find("\"Language\"", at + 1)) {
            ++languages;
        }
        EXPECT_EQ(languages, 1u) << rewritten;
        // Whichever line ends came in, a rewrite leaves LF alone.
        EXPECT_EQ(rewritten.find('\r'), std::string::npos) << rewritten;
    }
}

TEST_F(RegistryTest, AnEditByAnotherProgramIsSeenAtTheNextQuery) {
    ASSERT_TRUE(set(zarn, u"Log", registry_number(0)));
    EXPECT_EQ(query(zarn, u"Log"), registry_number(0));
    // This text is one byte longer than the one set wrote, because of the extra line break at its
    // end. The size thus differs even if both writes get the same file time.
    write_bytes(file(), "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_CURRENT_USER\\Software\\ZARN]\n\"Log\"=dword:00000001\n\n");
    EXPECT_EQ(query(zarn, u"Log"), registry_number(1));
    // Removal counts as an edit too: the value read before must not linger.
    fs::remove(file());
    EXPECT_FALSE(query(zarn, u"Log").has_value());
}

TEST_F(RegistryTest, AWriteDoesNotUndoAnEditByAnotherProgram) {
    ASSERT_TRUE(set(zarn, u"Log", registry_number(0)));
    EXPECT_TRUE(query(zarn, u"Log").has_value());
    // The edit falls between a query and a set. If set built the file from what the query had
    // read, Log would go back to 0 and the comment would be lost.
    write_bytes(file(), "Windows Registry Editor Version 5.00\n; edited\n\n"
                        "[HKEY_CURRENT_USER\\Software\\ZARN]\n\"Log\"=dword:00000001\n");
    ASSERT_TRUE(set(program, u"Sorting", registry_number(2)));
    EXPECT_EQ(query(zarn, u"Log"), registry_number(1));
    EXPECT_EQ(query(program, u"Sorting"), registry_number(2));
}

TEST_F(RegistryTest, RefusesNamesTheFileCannotCarry) {
    ASSERT_TRUE(set(zarn, u"Log", registry_number(1)));
    const std::string before = read_bytes(file());
    EXPECT_FALSE(set(zarn, u"two\nlines", registry_number(1)));
    // Written out as given, the line break in this key would start a new line that reads as the
    // header of another key.
    EXPECT_FALSE(set(u"Software\r\n[HKEY_USERS]", u"Log", registry_number(1)));
    // A refusal leaves the file as it was, byte for byte.
    EXPECT_EQ(read_bytes(file()), before);
}

TEST_F(RegistryTest, RootsAreKeptApart) {
    ASSERT_TRUE(registry_set(RegistryRoot::local_machine, zarn, u"Log", registry_number(5)));
    EXPECT_FALSE(query(zarn, u"Log").has_value());
    // The same key and name exist under one root only, so the root must take part in the lookup.
    EXPECT_EQ(registry_query(RegistryRoot::local_machine, zarn, u"Log"), registry_number(5));
}

} // namespace
} // namespace pelicardia::platform
