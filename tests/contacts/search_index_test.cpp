/*
 * Loads a complete address book into a Document and checks which contacts a query finds and which
 * letters it marks. Queries are built either from typed text, through the document's index, or
 * from dialled digits, through a static function. They are then matched against the search data
 * stored with each entry. Expected results are full lists of names, so an unwanted match fails a
 * case just as a missing one does.
 */
#include "contacts/search_index.h"

#include "contacts/document.h"
#include "platform/text.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;

// Cards the demo address book lacks: a middle name, a company with an e-mail and a number,
// a Greek name and a Latin one without its accent.
constexpr const char* hand_made_cards[] = {
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:search-1\r\nFN:Zoë Adams\r\nN:Adams;Zoë;;;\r\n"
    "ORG:Brightwater Labs\r\nEMAIL:zoe.adams@brightwater.example\r\n"
    "TEL;TYPE=CELL:+49 171 1234567\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:search-2\r\nFN:John Quincy Doe\r\nN:Doe;John;Quincy;;\r\n"
    "END:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:search-3\r\nFN:Νίκος Παπαδόπουλος\r\n"
    "N:Παπαδόπουλος;Νίκος;;;\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:search-4\r\nFN:Greta Muller\r\nN:Muller;Greta;;;\r\n"
    "END:VCARD\r\n",
};

// The demo address book and the hand-made cards in one folder, loaded as the program loads them.
class SearchIndexTest : public ::testing::Test {
protected:
    SearchIndexTest() {
        // Works on a copy, so the hand-made cards are added without touching the demo data.
        const fs::path contacts = m_folder / "contacts";
        fs::copy(fs::path(PELICARDIA_SOURCE_DIR) / "data" / "demo" / "contacts", contacts);
        int number = 0;
        for (const char* card : hand_made_cards) {
            // The stream is a temporary that closes at the end of the statement, so each card is
            // fully written before the store loads the folder.
            std::ofstream(contacts / ("search-" + std::to_string(++number) + ".vcf")) << card;
        }
        m_document = std::make_unique<Document>(DocumentFiles{
            contacts.u16string(), m_folder.file("calls.db"), m_folder.file("favorites.xml"), u""});
        m_document->store().load_contacts();
        m_document->finish_loading();
    }

    // The names of the contacts the query finds, in the order of the list.
    std::vector<std::string> found(const SearchQuery& query) const {
        std::vector<std::string> names;
        for (const ContactEntry* entry : m_document->all()) {
            if (SearchIndex::matches(entry->search, query)) {
                const Contact& contact = entry->contact;
                // The middle name is left out, so John Quincy Doe is listed as John Doe. A contact
                // without a first name goes by its company.
                names.push_back(platform::utf16_to_utf8(
                    contact.first_name.empty() ? contact.company
                                               : contact.first_name + u" " + contact.last_name));
            }
        }
        return names;
    }

    // Declared before the document, so the folder outlives the document that uses files in it.
    testing::TemporaryFolder m_folder;
    std::unique_ptr<Document> m_document;
};

struct QueryCase {
    const char* name;
    std::u16string query;
    std::vector<std::string> found;
};

// Each word has to match by itself, in any order, and letters are compared across accents, case
// and scripts. Numbers are compared without their spaces: +49 171 1234567 contains 1711234,
// although a space falls inside that fragment. Names are matched from the start of a word, so
// "uller" finds nobody.
TEST_F(SearchIndexTest, EveryWordOfATextQueryStartsAWordOrIsPartOfANumber) {
    const SearchIndex& index = m_document->search_index();
    const std::vector<QueryCase> cases = {
        {"accents ignored", u"zoe", {"Zoë Adams", "Zoë Castellanos"}},
        {"umlaut folds to its letter", u"muller", {"Greta Muller"}},
        {"accented query", u"Müller", {"Greta Muller"}},
        {"case ignored", u"ANNA", {"Анна Соколова"}},
        {"two words", u"greta muller", {"Greta Muller"}},
        {"two words in the other order", u"muller greta", {"Greta Muller"}},
        {"a word that starts no word", u"uller", {}},
        {"middle name", u"quincy", {"John Doe"}},
        {"company", u"brightwater", {"Zoë Adams"}},
        {"company word", u"labs", {"Zoë Adams"}},
        {"e-mail address", u"zoe.adams@bright", {"Zoë Adams"}},
        {"number fragment", u"1711234", {"Zoë Adams"}},
        {"number fragment with spaces", u"171 1234567", {"Zoë Adams"}},
        {"number written with its country code", u"+49 171", {"Zoë Adams"}},
        {"Latin finds Cyrillic", u"olena", {"Олена Коваленко"}},
        {"Latin finds Greek", u"nikos papa", {"Νίκος Παπαδόπουλος"}},
        {"Cyrillic finds Latin", u"мартин", {"Leo Martin"}},
        {"Cyrillic finds Cyrillic", u"Ковал", {"Олена Коваленко"}},
        {"no result", u"xyzzy", {}},
    };
    for (const QueryCase& row : cases) {
        EXPECT_EQ(found(index.text_query(row.query)), row.found) << row.name;
    }
}

// A digit stands for any letter on its key, in the keypad layout of the name's script. Leo is
// 5-3-6 and Martin begins 6-2, so 53662 runs on across the space. Анна is 2-5-5-2 on Russian keys,
// and Νίκος is dialled like Nikos, 6-4-5-6-7.
TEST_F(SearchIndexTest, DialDigitsMatchKeypadGroupsAtAWordStartOrPartOfANumber) {
    const std::vector<QueryCase> cases = {
        {"a Latin name", u"536", {"Leo Martin"}},
        {"across the first and the last name", u"53662", {"Leo Martin"}},
        {"a Cyrillic name on the keys of a Russian keypad", u"2552", {"Анна Соколова"}},
        {"a Ukrainian name", u"54352", {"Олена Коваленко"}},
        {"a Greek name on the keys of its Latin letters", u"64567", {"Νίκος Παπαδόπουλος"}},
        {"digits of a number", u"1711234", {"Zoë Adams"}},
        {"no result", u"99999999", {}},
    };
    for (const QueryCase& row : cases) {
        EXPECT_EQ(found(SearchIndex::dial_query(row.query)), row.found) << row.name;
    }
}

TEST_F(SearchIndexTest, AContactWrittenAnewIsFoundByItsNewName) {
    const SearchIndex& index = m_document->search_index();
    const auto john = std::ranges::find_if(m_document->all(), [](const ContactEntry* entry) {
        return entry->contact.first_name == u"John";
    });
    ASSERT_NE(john, m_document->all().end());
    // Starts from a copy of the stored contact and changes just the names, so adding it replaces
    // John's entry instead of making a second one. The search for the old name then finds nobody,
    // which shows that the search data was rebuilt.
    Contact renamed = (*john)->contact;
    renamed.first_name = u"Quentin";
    renamed.last_name = u"Ashworth";
    m_document->on_contact_added(m_document->store(), renamed);
    EXPECT_EQ(found(index.text_query(u"quentin ash")),
              std::vector<std::string>{"Quentin Ashworth"});
    EXPECT_EQ(found(index.text_query(u"john")), std::vector<std::string>{});
}

// A text query of nothing but spaces and punctuation has no words, so there is no condition a
// contact could fail. Dialling nothing behaves in the same way.
TEST_F(SearchIndexTest, AnEmptyQueryFindsEveryone) {
    const SearchIndex& index = m_document->search_index();
    for (const std::u16string& text : {std::u16string(), std::u16string(u" - ")}) {
        EXPECT_EQ(found(index.text_query(text)).size(), m_document->all().size());
    }
    EXPECT_EQ(found(SearchIndex::dial_query(u"")).size(), m_document->all().size());
}

// A mark is a start and a length within text. For "mul" in "Greta Muller" it is {6, 3}, as the
// second word begins at index 6.
struct MarkCase {
    const char* name;
    std::u16string text;
    std::u16string query;
    bool dial;
    std::vector<TextMark> marks;
};

// Marks come in the order of the text, not of the query: "mu g" marks the G before the Mu. Where
// two words start at the same place the longer one wins, so "a ann" gives one mark of 3. A word
// matched through another script is marked whole. A dial match over two words gets two marks that
// skip the space, {0, 3} and {4, 2} for 53662.
TEST_F(SearchIndexTest, TheMarksCoverWhatTheQueryMatchedInTheShownText) {
    const SearchIndex& index = m_document->search_index();
    const std::vector<MarkCase> cases = {
        {"a word's start", u"Greta Muller", u"mul", false, {{6, 3}}},
        {"accents as their letters", u"Zoë Adams", u"zoe", false, {{0, 3}}},
        {"two words", u"Greta Muller", u"mu g", false, {{0, 1}, {6, 2}}},
        {"the longer of two starts", u"Anna", u"a ann", false, {{0, 3}}},
        {"nothing inside a word", u"Greta Muller", u"uller", false, {}},
        {"another script whole", u"Олена Коваленко", u"olena", false, {{0, 5}}},
        {"a dial query's letters", u"Leo Martin", u"536", true, {{0, 3}}},
        {"a dial query over two words", u"Leo Martin", u"53662", true, {{0, 3}, {4, 2}}},
        {"Cyrillic on the Russian keys", u"Анна Соколова", u"25", true, {{0, 2}}},
        {"digits that spell no word", u"Leo Martin", u"99", true, {}},
    };
    for (const MarkCase& row : cases) {
        const SearchQuery query =
            row.dial ? SearchIndex::dial_query(row.query) : index.text_query(row.query);
        // The text comes from the case and not from a contact, so marking works on any shown
        // string and does not require the query to have found an entry.
        EXPECT_EQ(index.marks(row.text, query), row.marks) << row.name;
    }
}

} // namespace
} // namespace pelicardia
