/*
 * Imports vCard files into a contacts folder, exports that folder again and checks both the report
 * and the cards on disk. Cards are read back through the parser and sorted, so no check hangs on
 * file names or listing order unless it names a file itself. Where an export is imported again,
 * the cards are compared by decoded values, which leaves room for another encoding of the same
 * content. Within a test, imports add up in one contacts folder, so later ones meet the cards of
 * earlier ones.
 */
#include "contacts/services/card_exchange.h"

#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The only sample without a UID, so it can never count as a duplicate. The = at the end of the
// NOTE line is a soft break: the next line continues the value, while =0D=0A is a line break
// inside it.
constexpr char card_21[] = "BEGIN:VCARD\r\n"
                           "VERSION:2.1\r\n"
                           "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
                           "TEL;CELL:+49 171 555\r\n"
                           "NOTE;ENCODING=QUOTED-PRINTABLE:first line=0D=0A=\r\n"
                           "second line\r\n"
                           "END:VCARD\r\n";
// Its seven lines matter to the test that expects a line number, and its UID gives the imported
// file its name.
constexpr char card_30[] = "BEGIN:VCARD\r\n"
                           "VERSION:3.0\r\n"
                           "UID:anna-30\r\n"
                           "N:Berg;Anna;;;\r\n"
                           "FN:Anna Berg\r\n"
                           "EMAIL;TYPE=INTERNET:anna@example.org\r\n"
                           "END:VCARD\r\n";
constexpr char card_40[] = "BEGIN:VCARD\n"
                           "VERSION:4.0\n"
                           "UID:urn:uuid:4c1e\n"
                           "FN:Carl Ames\n"
                           "N:Ames;Carl;;;\n"
                           "TEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\n"
                           "END:VCARD\n";

// The folder's cards as their text, each card once, in no particular order.
std::vector<std::string> cards_in(const std::filesystem::path& folder) {
    std::vector<std::string> cards;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // A file that does not parse adds nothing here, so a damaged card shows up as a count that
        // is too low.
        if (const std::optional<VcardFile> file =
                VcardFile::parse(testing::read_bytes(entry.path()))) {
            for (std::size_t index = 0; index < file->size(); ++index) {
                cards.push_back(card_text(file->card(index)));
            }
        }
    }
    // A directory is listed in no fixed order; sorting makes two folders comparable.
    std::ranges::sort(cards);
    return cards;
}

// A card property by property: name, group, parameters and decoded value.
std::multimap<std::string, std::string> properties_of(const Vcard& card) {
    // A multimap, because a card may repeat a property, such as several phone numbers. It also
    // orders by key, so the order of different properties does not matter.
    std::multimap<std::string, std::string> properties;
    for (const VcardProperty& property : card.properties()) {
        // Without a group the key starts with the dot, as in .FN.
        std::string key = property.group + "." + property.name;
        for (const VcardParameter& parameter : property.parameters) {
            // These two only tell how the value is written. The value is compared decoded, so a
            // change of encoding must not make two cards differ.
            if (parameter.name != "ENCODING" && parameter.name != "CHARSET") {
                key += ";" + parameter.name + "=" + parameter.value;
            }
        }
        properties.emplace(key, decode_value(property, card.version()));
    }
    return properties;
}

class CardExchangeTest : public ::testing::Test {
protected:
    // The folder is made up front, since the tests import into it and list it right away.
    CardExchangeTest() { std::filesystem::create_directories(contacts()); }

    std::filesystem::path contacts() const { return m_folder / "contacts"; }
    // Returns the full path as the import takes it and as its problem messages repeat it. The name
    // may lead into a subfolder: contacts/pair.vcf puts a file among the contacts without an
    // import.
    std::string write(const std::string& name, const std::string& text) const {
        testing::write_bytes(m_folder / name, text);
        return (m_folder / name).string();
    }
    ImportReport import(const std::vector<std::string>& files) const {
        return import_cards(contacts().u16string(), files);
    }

    testing::TemporaryFolder m_folder;
};

TEST_F(CardExchangeTest, ImportsEveryVersionAndSeveralCardsAFileOneFileEach) {
    const struct {
        const char* name;
        std::vector<std::string> texts; // one file each
        int added;
    } cases[] = {
        {"2.1 with quoted-printable", {card_21}, 1},
        {"3.0", {card_30}, 1},
        {"4.0 with bare line feeds", {card_40}, 1},
        {"three cards in one file", {std::string(card_21) + card_30 + card_40}, 3},
        {"cards over two files", {card_30, std::string(card_21) + card_40}, 3},
    };
    for (const auto& row : cases) {
        // Several rows use the same cards, so without an empty folder their UIDs would be found
        // and the cards skipped.
        std::filesystem::remove_all(contacts());
        std::filesystem::create_directories(contacts());
        std::vector<std::string> files;
        std::string all;
        for (const std::string& text : row.texts) {
            // The size is taken before the push, so the files are named in0.vcf, in1.vcf and so
            // on.
            files.push_back(write("in" + std::to_string(files.size()) + ".vcf", text));
            all += text;
        }
        const ImportReport report = import(files);
        EXPECT_EQ(report.added, row.added) << row.name;
        EXPECT_EQ(report.skipped, 0) << row.name;
        EXPECT_THAT(report.problems, ElementsAre()) << row.name;
        const std::vector<std::string> cards = cards_in(contacts());
        ASSERT_EQ(cards.size(), static_cast<std::size_t>(row.added)) << row.name;
        // Each file holds one card with the lines exactly as they came.
        EXPECT_EQ(static_cast<std::size_t>(
                      std::distance(std::filesystem::directory_iterator(contacts()), {})),
                  cards.size())
            << row.name;
        for (const std::string& card : cards) {
            // Each stored card must occur byte for byte in the input, so neither its line ends nor
            // its encoding may be changed on the way in.
            EXPECT_THAT(all, HasSubstr(card)) << row.name;
        }
    }
}

TEST_F(CardExchangeTest, ACardWhoseUidIsThereAlreadyIsSkipped) {
    import({write("first.vcf", card_30)});
    // The same UID as the card already imported but another name, so an overwrite would be
    // noticed.
    const std::string changed = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna-30\r\nFN:Other\r\n"
                                "END:VCARD\r\n";
    const ImportReport report =
        import({write("again.vcf", std::string(card_40) + changed + card_40 + card_21)});
    EXPECT_EQ(report.added, 2);   // the 4.0 card once and the 2.1 card, which has no UID
    EXPECT_EQ(report.skipped, 2); // Anna, who is there, and the second 4.0 card
    const std::vector<std::string> cards = cards_in(contacts());
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(std::ranges::count_if(cards,
                                    [](const std::string& card) {
                                        return card.find("anna-30") != std::string::npos;
                                    }),
              1);
    EXPECT_TRUE(std::filesystem::exists(contacts() / "anna-30.vcf"));
    // The stored card keeps its old content: a known UID means skipping, not updating.
    EXPECT_EQ(testing::read_bytes(contacts() / "anna-30.vcf"), card_30);
}

TEST_F(CardExchangeTest, AMalformedCardIsNamedByItsLineAndTheRestComeIn) {
    const std::string broken = "BEGIN:VCARD\r\n"
                               "VERSION:3.0\r\n"
                               "FN:Broken\r\n"
                               "this line is no property\r\n"
                               "END:VCARD\r\n";
    const std::string file = write("mixed.vcf", std::string(card_30) + broken + card_40);
    const ImportReport report = import({file, (m_folder / "missing.vcf").string()});
    EXPECT_EQ(report.added, 2);
    // The problems come in the order of the files given. A file that cannot be read gets an entry
    // of its own and does not undo the cards of the others.
    EXPECT_THAT(report.problems,
                ElementsAre(file + " line 11: not a vCard property, the card is left out",
                            (m_folder / "missing.vcf").string() + ": no vCard could be read"));
    EXPECT_EQ(cards_in(contacts()).size(), 2u);
}

TEST_F(CardExchangeTest, AnExportImportedIntoAnEmptyFolderGivesTheSameCards) {
    import({write("in.vcf", std::string(card_21) + card_30 + card_40)});
    // A file of two cards, as an export or another program leaves it, counts card by card.
    write("contacts/pair.vcf",
          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Emil\r\nORG:Initech;Sales\r\nEND:VCARD\r\n");
    const std::filesystem::path exported = m_folder / "all.vcf";
    // The export is written beside the contacts folder and not into it, where it would count among
    // the cards compared below.
    ASSERT_TRUE(export_cards(contacts().u16string(), exported.u16string()));

    const std::optional<VcardFile> file = VcardFile::parse(testing::read_bytes(exported));
    ASSERT_TRUE(file);
    // Three imported cards and the two in pair.vcf.
    EXPECT_EQ(file->size(), 5u);

    const std::filesystem::path other = m_folder / "empty";
    std::filesystem::create_directories(other);
    const ImportReport report = import_cards(other.u16string(), {exported.string()});
    EXPECT_EQ(report.added, 5);
    const auto properties = [](const std::filesystem::path& folder) {
        std::vector<std::multimap<std::string, std::string>> cards;
        for (const std::string& text : cards_in(folder)) {
            // Dereferenced unchecked, because these texts come from cards that have already been
            // parsed once.
            cards.push_back(properties_of(*Vcard::parse(text)));
        }
        // cards_in sorted by raw text, which may order the cards differently once their encoding
        // has changed, so they are sorted again by decoded content.
        std::ranges::sort(cards);
        return cards;
    };
    EXPECT_EQ(properties(other), properties(contacts()));
}

TEST_F(CardExchangeTest, AnExportThatCannotBeWrittenSaysSo) {
    import({write("in.vcf", card_30)});
    // The folder of the target does not exist. The export has to return false and must not create
    // it.
    EXPECT_FALSE(export_cards(contacts().u16string(), m_folder.file("missing/all.vcf")));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));
}

} // namespace
} // namespace pelicardia
