/*
 * Checks how favourites are read from and written to an XML file, and which file is used by
 * default. Tests of the file format share a fixture with a temporary folder: they put raw text or
 * a list of references there, then read it back through read_favorites or look at the XML tree
 * itself. Most comparisons look at ids alone, through ids_of and refs_of, and one test covers the
 * keys. The tests of the default file set up a program folder and a saved file in each combination
 * and compare the path chosen.
 */
#include "contacts/favorites.h"

#include "skin/xml.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using Ids = std::vector<ContactId>;

// Drops the keys but keeps order and duplicates, so a comparison of the result still notices a
// reordered or merged list.
Ids ids_of(const std::vector<FavoriteRef>& favorites) {
    Ids ids;
    for (const FavoriteRef& favorite : favorites) {
        ids.push_back(favorite.id);
    }
    return ids;
}

// Gives each id an empty key, for tests in which the key plays no part.
std::vector<FavoriteRef> refs_of(const Ids& ids) {
    std::vector<FavoriteRef> favorites;
    for (const ContactId id : ids) {
        favorites.push_back({id, {}});
    }
    return favorites;
}

// White space and one sign may come before the digits, and reading stops at the first character
// that is no digit, so " 42abc" gives 42. The sign must touch the digits. A number outside the
// range of ContactId gives no id instead of a clamped one: 2147483647 is accepted and 2147483648
// is not.
TEST(ParseContactId, TakesTheDecimalNumberAtTheStart) {
    const struct {
        const char16_t* text;
        std::optional<ContactId> id;
    } cases[] = {
        {u"42", 42},
        {u" 42abc", 42},
        {u"\t\n 42", 42},
        {u"+7", 7},
        {u"-12", -12},
        {u"007", 7},
        {u"2147483647", std::numeric_limits<ContactId>::max()},
        {u"-2147483648", std::numeric_limits<ContactId>::min()},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"abc", std::nullopt},
        {u"- 5", std::nullopt},
        {u"+-5", std::nullopt},
        {u"\u0665", std::nullopt}, // an Arabic-Indic five is no decimal digit here
    };
    for (const auto& row : cases) {
        // The rows have no names, so a failure shows the row's index, which the pointer difference
        // gives because row is a reference into cases.
        EXPECT_EQ(parse_contact_id(row.text), row.id) << "row " << &row - cases;
    }
}

class FavoritesFileTest : public ::testing::Test {
protected:
    std::u16string write(const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed to a reader.
        std::ofstream(m_folder / "favorites.xml", std::ios::binary) << text;
        return path();
    }
    std::u16string path() const { return m_folder.file("favorites.xml"); }

    testing::TemporaryFolder m_folder;
};

// Only direct children of a top-level fs count, whatever their element name: the f with id 7 lies
// inside another f and is left out. A child whose id is absent or does not parse is skipped
// without ending the list, while a malformed file gives no ids at all, not even those before the
// break.
TEST_F(FavoritesFileTest, ReadsTheIdsOfEveryChildOfFsInFileOrder) {
    const struct {
        const char* name;
        const char* text;
        Ids ids;
    } cases[] = {
        {"two favorites", "<fs><f id='12'/><f id='17'/></fs>", {12, 17}},
        {"an id twice", "<fs><f id='12'/><f id='17'/><f id='12'/></fs>", {12, 17, 12}},
        {"comment and element without id",
         "<fs><f id='1'/><!-- <f id='9'/> --><f/><f name='x'/><f id='2'/></fs>",
         {1, 2}},
        {"text between", "<fs>one<f id='1'/>two</fs>", {1}},
        {"any element name", "<fs><g id='5'/><f id='6'><f id='7'/></f></fs>", {5, 6}},
        {"ids that do not parse", "<fs><f id='x1'/><f id=' 42abc'/><f id=''/></fs>", {42}},
        {"negative", "<fs><f id='-3'/></fs>", {-3}},
        {"declaration and encoding",
         "<?xml version='1.0' encoding='UTF-8'?>\n<fs><f id='8'/></fs>",
         {8}},
        {"no fs", "<favorites><f id='1'/></favorites>", {}},
        {"fs not at the top", "<root><fs><f id='1'/></fs></root>", {}},
        {"malformed", "<fs><f id='1'>", {}},
        {"empty file", "", {}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ids_of(read_favorites(write(row.text))), row.ids) << row.name;
    }
}

TEST_F(FavoritesFileTest, AMissingFileListsNone) {
    EXPECT_EQ(ids_of(read_favorites(path())), Ids{});
}

TEST_F(FavoritesFileTest, WritesOneFPerIdInDecimalAndReadsThemBack) {
    // The repeated 12 and the unsorted order show that writing neither merges nor sorts, and the
    // smallest id covers the longest decimal text.
    const Ids ids{12, -5, 17, 12, std::numeric_limits<ContactId>::min()};
    ASSERT_TRUE(write_favorites(path(), refs_of(ids)));
    EXPECT_EQ(ids_of(read_favorites(path())), ids);

    // The round trip alone would also pass if writer and reader shared the same mistake, so the
    // elements and attribute texts are checked in the tree as well.
    const XmlNode root = xml_find_child(xml_load(path()), u"fs");
    ASSERT_EQ(xml_child_count(root), 5);
    const std::u16string texts[] = {u"12", u"-5", u"17", u"12", u"-2147483648"};
    for (int index = 0; index < 5; ++index) {
        const XmlNode child = xml_child_at(root, index);
        EXPECT_STREQ(child.node().name(), "f");
        std::u16string id;
        EXPECT_TRUE(xml_get_attribute(child, u"id", id));
        EXPECT_EQ(id, texts[index]);
    }
}

TEST_F(FavoritesFileTest, KeysTravelWithTheirIds) {
    // The third key holds a non-ASCII letter in UTF-8, an ampersand and quotes, which have to be
    // escaped in the file and come back unchanged. The empty key must come back empty too.
    const std::vector<FavoriteRef> favorites{
        {3, "uid:urn:uuid:5f1c"}, {4, ""}, {5, "file:Zo\xc3\xab & \"co\".vcf"}};
    ASSERT_TRUE(write_favorites(path(), favorites));
    EXPECT_EQ(read_favorites(path()), favorites);
    // A key does not stand in for an id: the first child has only a key and is skipped.
    EXPECT_EQ(read_favorites(write("<fs><f key='uid:x'/><f id='2' key='uid:y'/></fs>")),
              (std::vector<FavoriteRef>{{2, "uid:y"}}));
}

TEST_F(FavoritesFileTest, NoFavoritesIsAnEmptyFs) {
    // The file starts with one favourite, so the test also shows that a write replaces the old
    // content.
    write("<fs><f id='1'/></fs>");
    ASSERT_TRUE(write_favorites(path(), {}));
    const XmlNode root = xml_find_child(xml_load(path()), u"fs");
    // Tells an fs without children from a missing fs, since both would read back as an empty list.
    EXPECT_FALSE(root.is_empty());
    EXPECT_EQ(xml_child_count(root), 0);
}

TEST_F(FavoritesFileTest, AWriteIntoAMissingFolderFails) {
    // The failure comes back as false, and the missing folder is not created on the way.
    EXPECT_FALSE(write_favorites(m_folder.file("missing/favorites.xml"), refs_of({1})));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));
}

// An installed program's folder belongs to root; a missing folder stands for it here, since the
// tests may run as root, who writes into every folder.
TEST(DefaultFavoritesFile, StaysBesideTheProgramOnlyWhileItsFolderTakesFiles) {
    // A file saved before in the user's own place wins even when the program folder is writable.
    // Without one, the writable program folder is chosen, and a folder that takes no files leads
    // to the own file.
    const struct {
        const char* name;
        bool program_folder_writable;
        bool own_file_exists;
        bool beside_program;
    } cases[] = {
        {"program folder writable", true, false, true},
        {"program folder writable, own file saved before", true, true, false},
        {"program folder not writable", false, false, false},
        {"program folder not writable, own file saved before", false, true, false},
    };
    for (const auto& row : cases) {
        const testing::TemporaryFolder folder;
        const std::filesystem::path own_file = folder / "XDG_DATA_HOME/pelicardia/favorites.xml";
        if (row.own_file_exists) {
            std::filesystem::create_directories(own_file.parent_path());
            ASSERT_TRUE(write_favorites(own_file.u16string(), refs_of({4})));
        }
        if (row.program_folder_writable) {
            std::filesystem::create_directories(folder / "program");
        }
        const std::u16string chosen = default_favorites_file(folder.file("program"));
        if (row.beside_program) {
            // The choice beside the program is the constant itself, not a path built from the
            // folder passed in. The checks below read and write the chosen file and concern the
            // own file only.
            EXPECT_EQ(chosen, favorites_file) << row.name;
            continue;
        }
        EXPECT_EQ(chosen, own_file.u16string()) << row.name;
        EXPECT_EQ(ids_of(read_favorites(chosen)), row.own_file_exists ? Ids{4} : Ids{}) << row.name;
        // In the row without a saved file this test has not created the parent folder. It must
        // exist by now, because write_favorites fails on a missing folder.
        EXPECT_TRUE(write_favorites(chosen, refs_of({7, 8}))) << row.name;
        EXPECT_EQ(ids_of(read_favorites(chosen)), (Ids{7, 8})) << row.name;
    }
}

} // namespace
} // namespace pelicardia
