/*
 * Checks how the language menu is built from the files in a program folder and what choosing one
 * of its items does. The fixture writes two language files, and some tests add a third, which is
 * what makes the menu appear. An item's id is the path of its file, and the same path sent back as
 * a command switches the language and reloads the forms. The tests see the switch through
 * translate and the reload through the texts that the reloader recorded.
 */
#include "skin/language_menu.h"

#include "platform/text.h"
#include "skin/menu_item.h"
#include "skin/skin.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tells what the language of each reloading skin calls "Exit".
class ExitReloader final : public SkinReloader {
public:
    // Translates during the call, so the recorded text shows that the new language was in place
    // before the forms reloaded. One entry is added per call, which lets the tests count reloads
    // too.
    void reload_forms_using(const Skin& skin) override {
        exit_texts.push_back(platform::utf16_to_utf8(skin.translate(u"Exit")));
    }

    std::vector<std::string> exit_texts;
};

// Language files in a program folder of their own; English names the other languages.
class LanguageMenuTest : public ::testing::Test {
protected:
    LanguageMenuTest() {
        write("English.lng", "Exit Quit\nLanguage Language of the menus\nGerman Deutsch\n");
        write("German.lng", "Exit Ende\nLanguage Sprache\n");
        m_skin.set_reloader(&m_reloader);
    }

    void write(const std::string& name, const std::string& text) {
        testing::write_bytes(m_folder / name, text);
    }

    // Joined with a backslash, as the skin lists its files. Ids and commands are compared as text,
    // so the same file spelled with another separator would not match.
    std::u16string path_of(const std::string& name) const {
        return m_folder.path().u16string() + u"\\" + platform::utf8_to_utf16(name);
    }

    // The id and text of each item, in order, a checked one marked with *.
    static std::vector<std::string> entries(const MenuItem& item) {
        std::vector<std::string> result;
        for (std::int32_t index = 0; index < item.items().count(); ++index) {
            const MenuItem& child = item.items()[index];
            result.push_back(platform::utf16_to_utf8(child.id()) + " | " +
                             platform::utf16_to_utf8(child.text()) + (child.checked() ? "*" : ""));
        }
        return result;
    }

    std::string file_entry(const std::string& name, const std::string& text) const {
        return platform::utf16_to_utf8(path_of(name)) + " | " + text;
    }

    // Declared before m_skin, whose initializer needs the path of this folder.
    testing::TemporaryFolder m_folder;
    Skin m_skin{m_folder.path().u16string()};
    ExitReloader m_reloader;
    MenuItem m_root{u"Menu", u""};
};

TEST_F(LanguageMenuTest, TwoFilesGiveNoLanguageMenu) {
    ASSERT_TRUE(m_skin.load_language(path_of("English.lng")));
    build_language_menu(m_skin, m_root);
    EXPECT_THAT(entries(m_root), IsEmpty());
}

TEST_F(LanguageMenuTest, ThreeFilesListAllInListOrderWithTheCurrentChecked) {
    write("French.lng", "Exit Fin\n");
    ASSERT_TRUE(m_skin.load_language(path_of("English.lng")));
    build_language_menu(m_skin, m_root);
    ASSERT_THAT(entries(m_root), ElementsAre("Language | Language of the menus"));
    std::vector<std::string> expected;
    // Follows the skin's own list, so the test demands the same order in the menu without fixing
    // what that order is.
    for (const std::u16string& path : m_skin.language().language_files()) {
        const std::string name = platform::utf16_to_utf8(path.substr(path.rfind(u'\\') + 1));
        if (name == "German.lng") {
            expected.push_back(file_entry(name, "Deutsch"));
        } else if (name == "French.lng") {
            // English.lng has an entry for German but none for French, so this title stays as the
            // file name gives it.
            expected.push_back(file_entry(name, "French"));
        } else {
            expected.push_back(file_entry(name, "English*"));
        }
    }
    EXPECT_EQ(entries(m_root.items()[0]), expected);
}

TEST_F(LanguageMenuTest, ChoosingALanguageReloadsTheFormsInIt) {
    ASSERT_TRUE(m_skin.load_language(path_of("English.lng")));
    // Fills the list without building a menu. A command counts as a language only when it equals a
    // listed path, so this has to come before the selection.
    m_skin.list_language_files();
    select_language_by_command(m_skin, path_of("German.lng"));
    EXPECT_EQ(m_skin.translate(u"Exit"), u"Ende");
    EXPECT_THAT(m_reloader.exit_texts, ElementsAre("Ende"));
}

TEST_F(LanguageMenuTest, OtherCommandsChangeNothing) {
    ASSERT_TRUE(m_skin.load_language(path_of("English.lng")));
    m_skin.list_language_files();
    select_language_by_command(m_skin, u"Exit");
    // Not as the list stores it.
    select_language_by_command(m_skin, m_folder.file("German.lng"));
    EXPECT_EQ(m_skin.translate(u"Exit"), u"Quit");
    EXPECT_THAT(m_reloader.exit_texts, IsEmpty());
}

TEST_F(LanguageMenuTest, AnUnreadableChoiceFallsBackAndStillReloads) {
    write("French.lng", "Exit Fin\n");
    // Starts from German so that the fallback has somewhere to go: French is listed, then removed,
    // and choosing it ends in English, whose text for Exit is Quit. With English in use the
    // fallback would give an empty language instead.
    ASSERT_TRUE(m_skin.load_language(path_of("German.lng")));
    build_language_menu(m_skin, m_root);
    std::filesystem::remove(m_folder / "French.lng");
    select_language_by_command(m_skin, path_of("French.lng"));
    EXPECT_EQ(m_skin.translate(u"Exit"), u"Quit");
    EXPECT_THAT(m_reloader.exit_texts, ElementsAre("Quit"));
}

} // namespace
} // namespace pelicardia
