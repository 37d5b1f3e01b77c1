/*
 * Checks the reading and writing of typed values in a registry file that lies in a temporary
 * folder of the test's own. For the read tests store() writes the file as a user might and the
 * read functions are asked for the value; the write test goes the other way and compares the
 * file's bytes. A read returns whether it succeeded and, on failure, leaves the caller's variable
 * as it was. Callers therefore set their default before they read.
 */
#include "runtime/settings.h"

#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    fs::path file() const { return m_folder / "XDG_CONFIG_HOME/pelicardia/registry.reg"; }

    // A settings file with one value of the program's key, as a user might write it. It is
    // renamed into place, as editors do, so that the next read sees a new file.
    void store(const std::string& data_line) const {
        // The edited file lies beside the real one, so the rename stays within one folder and
        // replaces the old file in a single step.
        const fs::path edited = file().string() + ".edited";
        // The data line goes in as it is given, so a row can hold any registry syntax. An empty
        // line leaves the key without a value.
        testing::write_bytes(edited, "Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\n" +
                                         data_line + "\n");
        fs::rename(edited, file());
    }

    testing::TemporaryFolder m_folder;
};

// The value is checked after failed reads too, which is how a row shows that the variable was left
// alone.
struct NumberRow {
    const char* name;
    std::string stored; // the value's line, "" for none
    bool read;
    std::uint32_t value; // starting from 0xAABBCCDD
};

TEST_F(SettingsTest, ReadsANumberOnlyFromANumberValue) {
    // hex(4) gives the number type with raw bytes, lowest first. The two bytes 34,12 replace just
    // the low half of 0xAABBCCDD and give 0xAABB1234; one byte or five bytes are refused.
    const NumberRow rows[] = {
        {"number", "\"Sorting\"=dword:00000002", true, 2},
        {"absent", "", false, 0xAABBCCDD},
        {"stored as a string", "\"Sorting\"=\"2\"", false, 0xAABBCCDD},
        {"stored as bytes", "\"Sorting\"=hex:02,00,00,00", false, 0xAABBCCDD},
        {"one byte", "\"Sorting\"=hex(4):02", false, 0xAABBCCDD},
        {"two bytes fill the low half", "\"Sorting\"=hex(4):34,12", true, 0xAABB1234},
        {"too long", "\"Sorting\"=hex(4):01,00,00,00,00", false, 0xAABBCCDD},
    };
    for (const NumberRow& row : rows) {
        store(row.stored);
        // Set anew for each row, since a short value overwrites only part of it.
        std::uint32_t value = 0xAABBCCDD;
        EXPECT_EQ(reg_read_number(program_key, sorting_value, value), row.read) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
    }
}

TEST_F(SettingsTest, ASortingStoredAsAStringLeavesTheDefault) {
    store("\"Sorting\"=\"0\"");
    std::uint32_t sorting = default_sorting;
    // The result can be ignored: the stored text "0" is no number, so the 1 checked below is the
    // default set before the call.
    reg_read_number(program_key, sorting_value, sorting);
    EXPECT_EQ(sorting, 1u);
}

struct StringRow {
    const char* name;
    std::string stored;
    bool read;
    std::u16string value; // starting from "before"
};

TEST_F(SettingsTest, ReadsAStringOrAValueTooShortForOne) {
    // The length is judged before the type. With no byte or one byte the read succeeds with an
    // empty string whatever the type; the longer rows succeed only with type 1, so the expandable
    // string, type 2, is refused.
    const StringRow rows[] = {
        {"string", "\"Language\"=\"english\"", true, u"english"},
        {"absent", "", false, u"before"},
        {"a number", "\"Language\"=dword:00000001", false, u"before"},
        {"no bytes, any type", "\"Language\"=hex:", true, u""},
        {"one byte, any type", "\"Language\"=hex(4):41", true, u""},
        {"up to the first terminator", "\"Language\"=hex(1):61,00,00,00,62,00,00,00", true, u"a"},
        {"without a terminator", "\"Language\"=hex(1):61,00,62,00", true, u"ab"},
        {"expandable string", "\"Language\"=hex(2):61,00,00,00", false, u"before"},
    };
    for (const StringRow& row : rows) {
        store(row.stored);
        // Not empty, so that a value read as empty can be told from one that was not touched.
        std::u16string value = u"before";
        EXPECT_EQ(reg_read_string(program_key, language_value, value), row.read) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
    }
}

TEST_F(SettingsTest, WritesTheProgramsValues) {
    ASSERT_TRUE(reg_write_string(program_key, language_value, u"deutsch"));
    ASSERT_TRUE(reg_write_number(program_key, sorting_value, 2));
    // The second write has to join the key that the first one made: one header stands over both
    // values.
    EXPECT_EQ(testing::read_bytes(file()), "Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\n"
                                           "\"Language\"=\"deutsch\"\n"
                                           "\"Sorting\"=dword:00000002\n");
    std::u16string language;
    std::uint32_t sorting = 0;
    EXPECT_TRUE(reg_read_string(program_key, language_value, language));
    EXPECT_TRUE(reg_read_number(program_key, sorting_value, sorting));
    EXPECT_EQ(language, u"deutsch");
    EXPECT_EQ(sorting, 2u);
}

TEST_F(SettingsTest, EveryRootOfTheTableIsKnownAndNoOther) {
    for (const char16_t* root :
         {u"HKEY_CLASSES_ROOT", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS", u"HKEY_CURRENT_USER"}) {
        const std::u16string key = std::u16string(root) + u"\\Software\\ZARN";
        // Zero before each read, so the 7 can only have come from the stored value.
        std::uint32_t value = 0;
        EXPECT_TRUE(reg_write_number(key, log_value, 7));
        EXPECT_TRUE(reg_read_number(key, log_value, value));
        EXPECT_EQ(value, 7u);
    }
    std::uint32_t value = 0;
    // A root must be spelled in full and in capitals: neither the short form nor the lower-case
    // one is accepted, for writing or for reading.
    EXPECT_FALSE(reg_write_number(u"HKCU\\Software\\ZARN", log_value, 1));
    EXPECT_FALSE(reg_read_number(u"hkey_current_user\\Software\\ZARN", log_value, value));
}

TEST_F(SettingsTest, ReadingWritesNothing) {
    std::uint32_t log_switch = 0;
    std::u16string language;
    EXPECT_FALSE(reg_read_number(zarn_key, log_value, log_switch));
    EXPECT_FALSE(reg_read_string(program_key, language_value, language));
    // Two failed reads must not leave a file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
} // namespace pelicardia
