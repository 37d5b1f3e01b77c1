/*
 * Checks how a language file is parsed into a table and which file is used when the requested one
 * cannot be loaded. LanguageTable holds the texts of one file and keeps them when a later load
 * fails. SkinLanguage adds the program folder, the list of files found there and the chain of
 * fallbacks. The fixtures write real files into a temporary folder, load them and compare the
 * resulting texts and paths, with tables of cases for the parser and for the fallbacks.
 */
#include "skin/language.h"

#include "platform/text.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Texts = LanguageTable::Texts;

class LanguageFiles : public ::testing::Test {
protected:
    // Writes an 8-bit (UTF-8) language file and returns its path.
    std::u16string write(const std::string& name, const std::string& text) {
        testing::write_bytes(m_folder / name, text);
        return m_folder.file(name);
    }

    // Takes its text as UTF-8 like write does, so one string can feed both. The bytes FF FE in
    // front mark the file as little-endian UTF-16.
    std::u16string write_utf16(const std::string& name, const std::string& text) {
        testing::write_bytes(m_folder / name,
                             "\xFF\xFE" + platform::to_utf16le(platform::utf8_to_utf16(text)));
        return m_folder.file(name);
    }

    std::u16string folder() const { return m_folder.path().u16string(); }

    testing::TemporaryFolder m_folder;
};

// The name also becomes part of the gtest test name, so it must be unique and hold no spaces or
// punctuation.
struct ParseCase {
    const char* name;
    std::string text;
    Texts expected;
};

// Listed by its name, not its bytes.
void PrintTo(const ParseCase& row, std::ostream* out) {
    *out << row.name;
}

class LanguageParsing : public LanguageFiles, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(LanguageParsing, StoresTheEntriesOfTheFile) {
    LanguageTable table;
    ASSERT_TRUE(table.load(write("case.lng", GetParam().text)));
    EXPECT_EQ(table.texts(), GetParam().expected);
}

// The first token of a line is the key. In "Title= Contacts" the token ends with the equals sign,
// so the key is Title and the text starts right behind the sign, space included. "Title=Contacts"
// has the sign inside the token, which makes all of it a key without a text, and the next line,
// "Exit Quit", becomes its text. "Exit=" at the end of a line does give an empty text and leaves
// the next line alone. A key still waiting for its text when the file ends is dropped.
INSTANTIATE_TEST_SUITE_P(
    Entries, LanguageParsing,
    ::testing::Values(
        ParseCase{"EqualsKeepsTheSpaceAfterIt", "Title= Contacts\n", {{u"Title", u" Contacts"}}},
        ParseCase{"SpaceBeforeTheTextIsDropped", "Title Contacts\n", {{u"Title", u"Contacts"}}},
        ParseCase{
            "EqualsAloneGivesAnEmptyText", "Exit=\nTitle=", {{u"Exit", u""}, {u"Title", u""}}},
        ParseCase{"TextKeepsItsTrailingWhiteSpace",
                  "Exit\tQuit \t\r\nTitle= Contacts \r\n",
                  {{u"Exit", u"Quit \t"}, {u"Title", u" Contacts "}}},
        ParseCase{"KeyAloneWithItsTextOnALaterLine",
                  "Title\n\n   \r\n  Contacts list\nExit Quit",
                  {{u"Title", u"Contacts list"}, {u"Exit", u"Quit"}}},
        ParseCase{"EqualsInsideATokenMakesItAWholeKey",
                  "Title=Contacts\nExit Quit\n",
                  {{u"Title=Contacts", u"Exit Quit"}}},
        ParseCase{
            "TheSecondOfTwoEqualKeysWins", "Exit Quit\nExit= Leave\n", {{u"Exit", u" Leave"}}},
        ParseCase{"CommentsAndEmptyLinesStoreNothing",
                  "// a comment\n\n//Exit Quit\r\n   \t\n  // Title Contacts\nExit Leave\n",
                  {{u"Exit", u"Leave"}}},
        ParseCase{"TwoSlashesInsideATextAreText", "Exit // Quit\n", {{u"Exit", u"// Quit"}}},
        ParseCase{"KeysAreCaseSensitive",
                  "exit Quit\nExit Leave\n",
                  {{u"exit", u"Quit"}, {u"Exit", u"Leave"}}},
        ParseCase{"CarriageReturnsAloneEndLines", "A 1\rB 2\r", {{u"A", u"1"}, {u"B", u"2"}}},
        ParseCase{"AKeyAtTheVeryEndWithoutTextStoresNothing",
                  "Exit Quit\nTitle \n",
                  {{u"Exit", u"Quit"}}},
        ParseCase{"AnEmptyFileStoresNothing", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageFiles, AUtf16FileAndAn8BitFileWithTheSameContentGiveTheSameTable) {
    // Mixes a comment, a plain entry, one with an equals sign, a text on a later line and an
    // equals sign inside a key. The umlauts and the dash take several bytes in UTF-8, so a wrong
    // decoding would show.
    const std::string content = "// Deutsch\r\nExit Beenden\r\nTitle= Kontakte – Übersicht\r\n"
                                "Calls\r\n  Anrufe\r\nGrüße=Hallo\r\nZeile\r\n";
    LanguageTable narrow;
    LanguageTable wide;
    ASSERT_TRUE(narrow.load(write("narrow.lng", content)));
    ASSERT_TRUE(wide.load(write_utf16("wide.lng", content)));
    EXPECT_EQ(wide.texts(), narrow.texts());
    // Compared with written-out texts as well, since both tables could be wrong in the same way
    // and still be equal.
    EXPECT_EQ(wide.texts(), (Texts{{u"Exit", u"Beenden"},
                                   {u"Title", u" Kontakte – Übersicht"},
                                   {u"Calls", u"Anrufe"},
                                   {u"Grüße=Hallo", u"Zeile"}}));
}

TEST_F(LanguageFiles, TranslateGivesTheTextOrTheDefault) {
    LanguageTable table;
    ASSERT_TRUE(table.load(write("english.lng", "Exit Quit\n")));
    EXPECT_EQ(table.translate(u"Exit", u"default"), u"Quit");
    EXPECT_EQ(table.translate(u"exit", u"default"), u"default");

    // The folder already holds english.lng, yet Exit comes back untranslated: constructing the
    // object loads nothing. Without an entry the key itself is the default.
    SkinLanguage language(folder());
    EXPECT_EQ(language.translate(u"Exit"), u"Exit");
    ASSERT_TRUE(language.load_language(m_folder.file("english.lng")));
    EXPECT_EQ(language.translate(u"Exit"), u"Quit");
    EXPECT_EQ(language.translate(u"Contacts"), u"Contacts");
}

TEST_F(LanguageFiles, TheLocaleIsTheLanguagesOwnEntryOrNone) {
    SkinLanguage language(folder());
    EXPECT_EQ(language.locale(), "");
    ASSERT_TRUE(language.load_language(write("german.lng", "Exit Beenden\nLocale de_DE\n")));
    EXPECT_EQ(language.locale(), "de_DE");
    // The second file has no Locale entry, and the de_DE of the first must not linger after the
    // switch.
    ASSERT_TRUE(language.load_language(write("other.lng", "Exit Beenden\n")));
    EXPECT_EQ(language.locale(), "") << "a language without one leaves the user's own";
}

TEST_F(LanguageFiles, AFileThatCannotBeOpenedLeavesTheTableAsItWas) {
    LanguageTable table;
    const std::u16string path = write("english.lng", "Exit Quit\n");
    ASSERT_TRUE(table.load(path));
    EXPECT_FALSE(table.load(m_folder.file("missing.lng")));
    EXPECT_EQ(table.file_path(), path);
    EXPECT_EQ(table.texts(), (Texts{{u"Exit", u"Quit"}}));
}

TEST_F(LanguageFiles, ListingFindsLanguageFilesOfAnyCaseInTheFolderOnly) {
    write("english.lng", "Exit Quit\n");
    write("German.LNG", "Exit Beenden\n");
    write("notes.txt", "");
    write("english.lng.bak", "");
    write("sub/french.lng", "");
    // A folder with a fitting name must not be listed as a language file.
    std::filesystem::create_directories(m_folder / "folder.lng");

    SkinLanguage here(folder());
    here.list_language_files();
    // ElementsAre checks the order too: German.LNG stands first because a capital G has a lower
    // character code than a small e. The names keep their spelling on disk.
    EXPECT_THAT(here.language_files(),
                ElementsAre(folder() + u"\\German.LNG", folder() + u"\\english.lng"));

    std::filesystem::remove(m_folder / "German.LNG");
    // Listing again starts afresh, so the file removed above drops out instead of staying from the
    // first run.
    here.list_language_files();
    EXPECT_THAT(here.language_files(), ElementsAre(folder() + u"\\english.lng"));
}

struct FallbackCase {
    const char* name;
    std::vector<std::string> files; // in the program folder, each with its text for Exit
    // Paths relative to the test folder: the one loaded first (or none), the one asked for, and
    // the one loaded in the end (or none).
    std::string current;
    std::string requested;
    // What load_language returns. It is true even where the chain ends in an empty language, and
    // false in the case where the current language stays.
    bool loaded;
    // Compared as text, separators included. A file taken from the listing has a backslash before
    // its name, as in program\French.lng, while the other paths use a slash.
    std::string file_path;
    std::u16string exit_text;
};

// Listed by its name, not its bytes.
void PrintTo(const FallbackCase& row, std::ostream* out) {
    *out << row.name;
}

// Language files in a program folder; each file translates Exit to its own title.
class LanguageFallback : public LanguageFiles, public ::testing::WithParamInterface<FallbackCase> {
protected:
    std::u16string program() const { return m_folder.file("program"); }
};

TEST_P(LanguageFallback, EndsWithTheFirstLanguageThatLoads) {
    const FallbackCase& c = GetParam();
    // Created here because the case without language files writes nothing into it.
    std::filesystem::create_directories(m_folder / "program");
    for (const std::string& name : c.files) {
        // Cuts the name at its first dot: English.lng gets the line "Exit English". The
        // translation of Exit thus tells which file was really read.
        write("program/" + name, "Exit " + name.substr(0, name.find('.')) + "\n");
    }
    // Lies outside the program folder, so it can be the current language without being found by
    // the fallback.
    write("elsewhere/Danish.lng", "Exit Danish\n");
    SkinLanguage language(program());
    if (!c.current.empty()) {
        ASSERT_TRUE(language.load_language(m_folder.file(c.current)));
    }
    EXPECT_EQ(language.load_language(m_folder.file(c.requested)), c.loaded);
    EXPECT_EQ(language.language().file_path(),
              c.file_path.empty() ? u"" : m_folder.file(c.file_path));
    EXPECT_EQ(language.translate(u"Exit"), c.exit_text);
}

// A failed request goes first to English.lng in the program folder. With english.lng on disk that
// still opens, the path keeps the capital E and Exit gives english from the file. Without English
// the first file found is taken, French.lng ahead of german.lng. If the language in use is already
// titled English, a failed request gives an empty language, and Exit translates to itself. A
// current english.lng does not count as that, so English is tried again.
INSTANTIATE_TEST_SUITE_P(
    Chain, LanguageFallback,
    ::testing::Values(
        FallbackCase{"AReadableFileIsLoadedAsGiven",
                     {"English.lng", "German.lng"},
                     "",
                     "program/German.lng",
                     true,
                     "program/German.lng",
                     u"German"},
        // The first start, with no language setting, asks for a file named only ".lng".
        FallbackCase{"AMissingFileFallsBackToEnglishFoundWithoutRegardToCase",
                     {"english.lng", "German.lng"},
                     "",
                     "program/.lng",
                     true,
                     "program/English.lng",
                     u"english"},
        FallbackCase{"WithoutEnglishTheFirstLanguageFileFoundIsLoaded",
                     {"german.lng", "French.lng"},
                     "",
                     "program/missing.lng",
                     true,
                     "program\\French.lng",
                     u"French"},
        FallbackCase{"WhenEnglishIsInUseAFileThatFailsGivesAnEmptyLanguage",
                     {"German.lng", "English.lng"},
                     "program/English.lng",
                     "program/missing.lng",
                     true,
                     "",
                     u"Exit"},
        FallbackCase{"OnlyTheTitleEnglishSpelledSoCountsAsEnglishInUse",
                     {"english.lng", "German.lng"},
                     "program/english.lng",
                     "program/missing.lng",
                     true,
                     "program/English.lng",
                     u"english"},
        FallbackCase{"WithNoLanguageFileAtAllTheCurrentLanguageStays",
                     {},
                     "elsewhere/Danish.lng",
                     "program/missing.lng",
                     false,
                     "elsewhere/Danish.lng",
                     u"Danish"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageFiles, AListedFileThatHasGoneSinceGivesAnEmptyLanguage) {
    write("german.lng", "Exit Beenden\n");
    SkinLanguage language(folder());
    language.list_language_files();
    std::filesystem::remove(m_folder / "german.lng");
    // Written after the listing, so the fallback does not know of it. The list still holds
    // german.lng alone, which is gone, and the load ends in an empty language yet returns true.
    write("french.lng", "Exit Quitter\n");
    ASSERT_TRUE(language.load_language(folder() + u"/missing.lng"));
    EXPECT_EQ(language.language().file_path(), u"");
    EXPECT_EQ(language.translate(u"Exit"), u"Exit");
}

} // namespace
} // namespace pelicardia
