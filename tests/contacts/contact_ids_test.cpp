/*
 * Checks the map from a card's key to its contact id, in memory and through its file. Most tests
 * fill a ContactIds, save it and read the same path with a new object, which stands for a restart.
 * Others write the file by hand, to show how damaged lines and an exhausted range are read. The
 * file has a "next" line and then lines of id, tab and key.
 */
#include "contacts/services/contact_ids.h"

#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

// The folder is declared before the path because the path is made from it.
class ContactIdsTest : public ::testing::Test {
protected:
    testing::TemporaryFolder m_folder;
    const std::u16string m_path = m_folder.file("data/pelicardia/ids");
};

// Asking twice gives the same id, while find only looks and makes no entry for an unknown key.
TEST_F(ContactIdsTest, GivesEachKeyItsOwnPositiveId) {
    ContactIds ids(m_path);
    const ContactId anna = ids.id_for("uid:anna");
    const ContactId berg = ids.id_for("file:berg.vcf");
    EXPECT_GT(anna, 0);
    EXPECT_GT(berg, 0);
    EXPECT_NE(anna, berg);
    EXPECT_EQ(ids.id_for("uid:anna"), anna);
    EXPECT_EQ(ids.find("uid:anna"), anna);
    EXPECT_EQ(ids.find("uid:nobody"), std::nullopt);
}

TEST_F(ContactIdsTest, IdsSurviveARestartAndAreNeverGivenAgain) {
    ContactId anna = 0;
    ContactId berg = 0;
    {
        ContactIds ids(m_path);
        anna = ids.id_for("uid:anna");
        // A line break and a backslash would upset a file of one entry a line if they were written
        // as they are.
        berg = ids.id_for("uid:with\nline\\break");
        ids.id_for("uid:gone");
        ASSERT_TRUE(ids.save());
    }
    // Lose the entry of the last card: its id must still not come back.
    std::string text = testing::read_bytes(m_folder / "data/pelicardia/ids");
    // Finds the start of the line that holds the key, then erases up to and including its line
    // break. The "next" line stays.
    const std::size_t line = text.rfind('\n', text.find("uid:gone")) + 1;
    text.erase(line, text.find('\n', line) + 1 - line);
    testing::write_bytes(m_folder / "data/pelicardia/ids", text);

    ContactIds ids(m_path);
    EXPECT_EQ(ids.find("uid:anna"), anna);
    EXPECT_EQ(ids.find("uid:with\nline\\break"), berg);
    EXPECT_EQ(ids.find("uid:gone"), std::nullopt);
    const ContactId fresh = ids.id_for("uid:fresh");
    // The lost card took the id after the other two. With ids 1, 2 and 3 the new one has to be
    // above 3, which is max(1, 2) + 1.
    EXPECT_GT(fresh, std::max(anna, berg) + 1);
}

TEST_F(ContactIdsTest, AnAliasNamesTheSameId) {
    ContactIds ids(m_path);
    const ContactId id = ids.id_for("file:anna.vcf");
    ids.alias("uid:anna", id);
    ASSERT_TRUE(ids.save());
    // A new object for each lookup, so both keys are read from the file.
    EXPECT_EQ(ContactIds(m_path).find("uid:anna"), id);
    EXPECT_EQ(ContactIds(m_path).find("file:anna.vcf"), id);
}

TEST_F(ContactIdsTest, ADamagedMapKeepsWhatItCanRead) {
    // One line each without a tab, with a negative id, with no number and with a number too large
    // for an id. The last line is whole but lacks its line break.
    testing::write_bytes(m_folder / "data/pelicardia/ids",
                         "garbage\n7\tuid:seven\n-3\tuid:negative\nx\tuid:x\n"
                         "99999999999\tuid:huge\n12\tuid:twelve");
    ContactIds ids(m_path);
    EXPECT_EQ(ids.find("uid:seven"), 7);
    EXPECT_EQ(ids.find("uid:twelve"), 12);
    EXPECT_EQ(ids.find("uid:negative"), std::nullopt);
    EXPECT_EQ(ids.find("uid:huge"), std::nullopt);
    // With no "next" line the count goes on from the highest id read: 12 gives 13.
    EXPECT_EQ(ids.id_for("uid:new"), 13);
}

TEST_F(ContactIdsTest, NoIdIsGivenOnceTheyRunOut) {
    testing::write_bytes(m_folder / "data/pelicardia/ids",
                         "next\t" + std::to_string(std::numeric_limits<ContactId>::max()) + "\n");
    ContactIds ids(m_path);
    // Zero stands for no id, as the ids that are given are positive.
    EXPECT_EQ(ids.id_for("uid:one-too-many"), 0);
}

TEST_F(ContactIdsTest, AMissingFolderIsCreatedOnSave) {
    ContactIds ids(m_path);
    ids.id_for("uid:anna");
    EXPECT_TRUE(ids.save());
    EXPECT_FALSE(testing::read_bytes(m_folder / "data/pelicardia/ids").empty());
}

// Keys that hash alike or share their starts, texts outside ASCII, the empty key, and enough of
// them that the table grows many times: each keeps its own id, in memory and through the file.
TEST_F(ContactIdsTest, EveryKindOfKeyKeepsItsIdAcrossManyKeys) {
    std::vector<std::string> keys = {"",
                                     "uid:",
                                     "uid:a",
                                     "uid:ab",
                                     "file:Ärger.vcf",
                                     "uid:Олена",
                                     "uid:\xF0\x9F\x98\x80",
                                     "file:a.vcf#2"};
    for (int i = 0; i < 20000; ++i) {
        keys.push_back("uid:bench-" + std::to_string(i));
    }
    std::map<std::string, ContactId> given;
    {
        ContactIds ids(m_path);
        for (const std::string& key : keys) {
            given[key] = ids.id_for(key);
        }
        // An alias adds a key but no id. It is not in keys, so the distinct ids still number as
        // many as the keys, 8 + 20000.
        ids.alias("uid:alias-of-a", given["uid:a"]);
        given["uid:alias-of-a"] = given["uid:a"];
        std::set<ContactId> distinct;
        for (const std::string& key : keys) {
            ASSERT_EQ(ids.find(key), given[key]) << key;
            distinct.insert(given[key]);
        }
        EXPECT_EQ(distinct.size(), keys.size());
        // The first number the loop above did not make, so find has to miss among many similar
        // keys.
        EXPECT_EQ(ids.find("uid:bench-20000"), std::nullopt);
        ASSERT_TRUE(ids.save());
    }
    const ContactIds read(m_path);
    for (const auto& [key, id] : given) {
        ASSERT_EQ(read.find(key), id) << key;
    }
    // The file lists the keys in their order, one a line after the header and "next".
    const std::string text = testing::read_bytes(m_folder / "data/pelicardia/ids");
    std::vector<std::string> written;
    // Starts on the line after "next" and takes the text between the tab and the line break:
    // "7\tuid:a\n" gives "uid:a".
    for (std::size_t line = text.find('\n', text.find("next\t")) + 1; line < text.size();) {
        const std::size_t end = text.find('\n', line);
        written.push_back(text.substr(text.find('\t', line) + 1, end - text.find('\t', line) - 1));
        line = end + 1;
    }
    std::vector<std::string> sorted;
    for (const auto& [key, id] : given) {
        sorted.push_back(key);
    }
    EXPECT_EQ(written, sorted);
}

} // namespace
} // namespace pelicardia
