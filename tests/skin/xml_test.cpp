/*
 * Checks the XML functions by building documents in memory, saving them and reading them back, and
 * by loading texts that the tests write. An empty node stands for nothing found or for failure,
 * and the functions accept one, so calls can be nested without a check between. Loading gives the
 * document, one level above the root element, so the tests look up fs in it first.
 */
#include "skin/xml.h"

#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pelicardia {
namespace {

class XmlTest : public ::testing::Test {
protected:
    // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of
    // its statement, so the file is complete before its path is returned.
    std::u16string write(const std::string& name, const std::string& text) {
        std::ofstream(m_folder / name, std::ios::binary) << text;
        return m_folder.file(name);
    }

    testing::TemporaryFolder m_folder;
};

TEST_F(XmlTest, AppendingToANewDocumentMakesTheRootAndSavedAttributesReadBackExactly) {
    const XmlNode document = xml_new_document();
    const XmlNode root = xml_append_element(document, u"fs");
    ASSERT_FALSE(root.is_empty());
    // Each part could be lost on the way: the leading blanks, the markup characters, both kinds of
    // quotes, the letter outside ASCII and the final tab, which a conforming parser turns into a
    // space unless it was saved as a character reference.
    const std::u16string value = u"  a<b & \"c\" 'd' Zoë\t";
    xml_set_attribute(xml_append_element(root, u"f"), u"id", value);
    ASSERT_TRUE(xml_save(document, m_folder.file("saved.xml")));

    const XmlNode loaded = xml_find_child(xml_load(m_folder.file("saved.xml")), u"fs");
    // Text nodes count as children, so exactly one child also means that saving put no counted
    // line break or indentation around f.
    ASSERT_EQ(xml_child_count(loaded), 1);
    std::u16string read_back;
    EXPECT_TRUE(xml_get_attribute(xml_child_at(loaded, 0), u"id", read_back));
    EXPECT_EQ(read_back, value);
}

TEST_F(XmlTest, EveryKindOfChildCountsButOnlyElementsHaveAttributes) {
    const XmlNode root = xml_find_child(
        xml_load(write("kinds.xml", "<fs><f id='1'/><!-- note -->text<![CDATA[x]]><?pi?></fs>")),
        u"fs");
    ASSERT_EQ(xml_child_count(root), 5);
    std::u16string value = u"unchanged";
    for (int index = 1; index < 5; ++index) {
        EXPECT_FALSE(xml_get_attribute(xml_child_at(root, index), u"id", value)) << index;
    }
    EXPECT_EQ(value, u"unchanged");
    EXPECT_TRUE(xml_child_at(root, 5).is_empty());
    EXPECT_TRUE(xml_child_at(root, -1).is_empty());
}

TEST_F(XmlTest, FindChildMatchesTheWholeNameExactly) {
    // F and ff come before f and carry no id, so a search that ignored case or matched part of a
    // name would stop at one of them and not find the 7.
    const XmlNode document = xml_load(write("names.xml", "<fs>text<F/><ff/><f id='7'/></fs>"));
    const XmlNode root = xml_find_child(document, u"fs");
    EXPECT_TRUE(xml_find_child(document, u"FS").is_empty());
    // A text node has no name of its own that an empty name could match.
    EXPECT_TRUE(xml_find_child(root, u"").is_empty());
    std::u16string id;
    EXPECT_TRUE(xml_get_attribute(xml_find_child(root, u"f"), u"id", id));
    EXPECT_EQ(id, u"7");
    EXPECT_TRUE(xml_find_child(xml_find_child(root, u"f"), u"f").is_empty());
}

TEST_F(XmlTest, MissingAttributeLeavesTheValueAlone) {
    const XmlNode root = xml_find_child(xml_load(write("a.xml", "<fs a=''/>")), u"fs");
    std::u16string value = u"unchanged";
    EXPECT_FALSE(xml_get_attribute(root, u"id", value));
    EXPECT_EQ(value, u"unchanged");
    EXPECT_TRUE(xml_get_attribute(root, u"a", value));
    EXPECT_EQ(value, u"");
}

TEST_F(XmlTest, SettingAnAttributeAgainReplacesIt) {
    // The document is a temporary that ends with this statement; from then on element alone keeps
    // the tree alive.
    const XmlNode element = xml_append_element(xml_new_document(), u"fs");
    xml_set_attribute(element, u"id", u"1");
    xml_set_attribute(element, u"id", u"2");
    std::u16string value;
    EXPECT_TRUE(xml_get_attribute(element, u"id", value));
    EXPECT_EQ(value, u"2");
}

TEST_F(XmlTest, FilesThatAreNotDocumentsLoadAsNothing) {
    struct Case {
        const char* name;
        const char* text;
    };
    // The cases share one file, which each turn overwrites. A file with only a comment breaks no
    // syntax inside the comment, but it lacks the root element that a document must have.
    for (const Case& test :
         {Case{"empty", ""}, Case{"malformed", "<fs><f id='1'></fs>"},
          Case{"no element", "<!-- only a comment -->"}, Case{"not xml", "\x89PNG\r\n"}}) {
        EXPECT_TRUE(xml_load(write("bad.xml", test.text)).is_empty()) << test.name;
    }
    EXPECT_TRUE(xml_load(m_folder.file("missing.xml")).is_empty());
}

TEST_F(XmlTest, AFileIsFoundWhateverTheCaseOfItsName) {
    write("favorites.xml", "<fs/>");
    EXPECT_FALSE(xml_find_child(xml_load(m_folder.file("Favorites.XML")), u"fs").is_empty());
}

TEST_F(XmlTest, SavingReplacesTheFileWithoutLeavingAnythingBeside) {
    write("saved.xml", "<old/>");
    const XmlNode document = xml_new_document();
    xml_append_element(document, u"fs");
    ASSERT_TRUE(xml_save(document, m_folder.file("saved.xml")));
    EXPECT_TRUE(xml_find_child(xml_load(m_folder.file("saved.xml")), u"old").is_empty());
    EXPECT_FALSE(xml_find_child(xml_load(m_folder.file("saved.xml")), u"fs").is_empty());
    // Only entries directly in the folder are counted, so a temporary file left beside saved.xml
    // would make it six.
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(m_folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, 5); // the four per-user folders and the file
}

TEST_F(XmlTest, OnlyADocumentCanBeSaved) {
    const XmlNode root = xml_append_element(xml_new_document(), u"fs");
    EXPECT_FALSE(xml_save(root, m_folder.file("element.xml")));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "element.xml"));
    EXPECT_FALSE(xml_save(XmlNode(), m_folder.file("empty.xml")));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "empty.xml"));
}

TEST_F(XmlTest, SavingIntoAMissingFolderFailsAndKeepsTheDocument) {
    const XmlNode document = xml_new_document();
    xml_append_element(document, u"fs");
    // The missing folder is not created on the way. The caller gets false and still has the
    // document in memory to save elsewhere.
    EXPECT_FALSE(xml_save(document, m_folder.file("missing/saved.xml")));
    EXPECT_EQ(xml_child_count(document), 1);
}

TEST_F(XmlTest, AnEmptyNodeIsAcceptedEverywhere) {
    const XmlNode none;
    std::u16string value = u"unchanged";
    EXPECT_TRUE(xml_append_element(none, u"f").is_empty());
    // This call gives no result to check; it only has to return normally.
    xml_set_attribute(none, u"id", u"1");
    EXPECT_TRUE(xml_find_child(none, u"f").is_empty());
    EXPECT_EQ(xml_child_count(none), 0);
    EXPECT_TRUE(xml_child_at(none, 0).is_empty());
    EXPECT_FALSE(xml_get_attribute(none, u"id", value));
    EXPECT_EQ(value, u"unchanged");
}

TEST_F(XmlTest, ANodeKeepsItsDocumentAlive) {
    XmlNode element;
    {
        const XmlNode document = xml_load(write("alive.xml", "<fs><f id='3'/></fs>"));
        // The document handle ends with this block, so element, declared outside it, is the only
        // handle left when the attribute is read.
        element = xml_child_at(xml_find_child(document, u"fs"), 0);
    }
    std::u16string id;
    EXPECT_TRUE(xml_get_attribute(element, u"id", id));
    EXPECT_EQ(id, u"3");
}

} // namespace
} // namespace pelicardia
