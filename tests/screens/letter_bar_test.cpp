// The contact list's letter bar in the shipped skin: with 10 to 60 initials on a large, a small
// and a doubled screen, every cell shows a letter of the list, none twice, the first and the last
// always, and a tap on a cell brings that letter's first contact into view.

#include "screens/main_form.h"

#include "contacts/contact.h"
#include "contacts/document.h"
#include "controls/fake_form_stack.h"
#include "platform/text.h"
#include "skin/skin.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/no_events.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

// Latin, then Greek, then Cyrillic capitals, whose first letters look alike across scripts.
std::vector<std::u16string> initials(int count) {
    // The 26 Latin letters, 24 Greek ones (25 code points less the skipped one) and 10 Cyrillic
    // ones make 60 in all. A count of 26 therefore stays within Latin, 45 adds 19 Greek letters,
    // and 60 reaches the last Cyrillic one.
    std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char16_t greek = u'\u0391'; greek <= u'\u03A9'; ++greek) {
        if (greek != u'\u03A2') { // no capital final sigma
            letters += greek;
        }
    }
    letters += u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A";
    std::vector<std::u16string> chosen;
    // The count must not exceed 60, since the index into the letters is not bounds-checked.
    for (int i = 0; i < count; ++i) {
        chosen.emplace_back(1, letters[static_cast<std::size_t>(i)]);
    }
    return chosen;
}

// 0 Latin, 1 Greek, 2 Cyrillic.
int script_of(std::u16string_view letter) {
    // Reads the first code unit, so the letter must not be empty. U+0391 gives 1 and U+0410 gives
    // 2, although both look like a Latin A.
    return letter[0] < u'\u0370' ? 0 : letter[0] < u'\u0400' ? 1 : 2;
}

// One row of the parameter table: the screen's size and dpi for the skin, and how many distinct
// initials the contacts get.
struct BarCase {
    const char* name;
    Point screen;
    std::int32_t dpi;
    int initials;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// BarCase; failures then print the row's name instead of its raw bytes.
void PrintTo(const BarCase& row, std::ostream* out) {
    *out << row.name;
}

// Three contacts for each initial, sorted by last name.
class LetterBar : public ::testing::TestWithParam<BarCase> {
protected:
    // Builds the whole screen in dependency order: contact files on disk, the document that reads
    // them, the skin for this screen size, then the form that is constructed from both and pushed
    // on the stack.
    void SetUp() override {
        m_environment.set("LC_ALL", "C.UTF-8");
        std::filesystem::create_directories(m_folder / "contacts");
        int number = 0;
        for (const std::u16string& initial : initials(GetParam().initials)) {
            for (const char* rest : {"ab", "cd", "ef"}) {
                // The number runs on across initials, so each card has its own UID and file name:
                // 10 initials give card1 to card30.
                const std::string uid = "card" + std::to_string(++number);
                const std::string last = platform::utf16_to_utf8(initial) + rest;
                testing::write_bytes(m_folder / "contacts" / (uid + ".vcf"),
                                     "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + last +
                                         ";Kim;;;\r\nFN:Kim " + last + "\r\nEND:VCARD\r\n");
            }
        }
        m_document = std::make_unique<Document>(DocumentFiles{
            m_folder.file("contacts"), m_folder.file("records.db"), m_folder.file("fav.xml"), u""});
        m_document->store().load_contacts();
        m_document->restore_sorting(SortingMode::last_name);
        m_document->finish_loading();
        testing::write_bytes(m_folder / "English.lng", "");
        m_skin.load_language(m_folder.file("English.lng"));
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_DEFAULT_SKIN),
                    {GetParam().screen, GetParam().dpi});
        m_stack = std::make_unique<FakeFormStack>(GetParam().screen);
        m_form = std::make_unique<MainForm>(m_skin, u"MainForm", m_events, *m_document);
        m_stack->push_form(*m_form);
    }
    void TearDown() override {
        // The form holds on to the document it was built with, so it goes first; the stack is
        // still alive at that point.
        m_form.reset();
        m_document.reset();
    }

    AlphabetList& list() { return m_form->alphabet_list(); }

    // The row of the first contact whose last name starts with the letter.
    std::int32_t first_row_of(std::u16string_view letter) const {
        const Document::View& all = m_document->all();
        // The view is searched in its sorted order, so the index found is the row in the list.
        // With no match the result is the view's size, one past the last row.
        const auto found = std::ranges::find_if(all, [&](const ContactEntry* entry) {
            return initial_letter(entry->keys, SortingMode::last_name) == letter;
        });
        return static_cast<std::int32_t>(found - all.begin());
    }

    // Members are initialised in this order, and the skin's initialiser reads the folder's path,
    // so the folder must stay above it.
    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    Skin m_skin{m_folder.path().u16string()};
    testing::NoEvents m_events;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<FakeFormStack> m_stack;
    std::unique_ptr<MainForm> m_form;
};

TEST_P(LetterBar, ShowsRealLettersOnceInTheListsOrder) {
    const std::vector<std::u16string>& letters = list().letters();
    // Three contacts share each initial but must yield one letter, and lookalikes from different
    // scripts must stay separate letters.
    ASSERT_EQ(letters.size(), static_cast<std::size_t>(GetParam().initials));
    const std::int32_t cells = list().shown_cells();
    // With at least two cells, the first and last letters can each have their own, and front() and
    // back() below are valid.
    ASSERT_GT(cells, 1);
    std::vector<std::size_t> places;
    std::vector<int> scripts;
    for (std::int32_t cell = 0; cell < cells; ++cell) {
        const std::u16string letter = list().shown_letter(cell);
        const auto found = std::ranges::find(letters, letter);
        // Stops the test here, because an unknown letter has no place in the list and an empty one
        // would break script_of.
        ASSERT_NE(found, letters.end()) << "cell " << cell << " shows no letter of the list";
        places.push_back(static_cast<std::size_t>(found - letters.begin()));
        scripts.push_back(script_of(letter));
    }
    EXPECT_EQ(places.front(), 0u);
    EXPECT_EQ(places.back(), letters.size() - 1) << "the last letter is missing";
    // Looks for a neighbouring pair whose left place is not smaller than the right. Places 0, 2, 5
    // pass, while 3, 3 (a repeat) or 5, 4 (a step back) fail.
    EXPECT_TRUE(std::ranges::adjacent_find(places, std::greater_equal<>()) == places.end())
        << "a letter shown twice or out of the list's order";
    // Scripts 0, 0, 1, 2 pass; 0, 1, 0 would mean that Latin resumes after Greek.
    EXPECT_TRUE(std::ranges::is_sorted(scripts)) << "the scripts' runs are mixed";
    // Cells stand for letters only as far as the bar has room for them.
    EXPECT_TRUE(cells == GetParam().initials || list().cell_top(cells) <= list().size().y);
}

TEST_P(LetterBar, ATapOnACellShowsItsLettersFirstContact) {
    AlphabetList& bar = list();
    // Four units inside the control's right edge, where the tap should meet the letter bar and not
    // a contact's row.
    const std::int32_t x = bar.position().x + bar.size().x - 4;
    for (std::int32_t cell = 0; cell < bar.shown_cells(); ++cell) {
        // Halfway between this cell's top and the next one's: tops of 20 and 30 give 25, plus the
        // control's own position. The last cell relies on cell_top accepting the cell count.
        const std::int32_t y = bar.position().y + (bar.cell_top(cell) + bar.cell_top(cell + 1)) / 2;
        bar.on_pointer_down({x, y, 0, 0, 0});
        bar.on_pointer_up({x, y, 10, 0, 0});
        const std::int32_t row = first_row_of(bar.shown_letter(cell));
        // Integer division gives the row at the top edge, even if it is partly scrolled off:
        // scroll 130 with items 50 high gives row 2.
        const auto top = static_cast<std::int32_t>(bar.get_scroll()) / bar.get_item_height();
        const std::int32_t rows = bar.size().y / bar.get_item_height();
        EXPECT_GE(row, top) << "cell " << cell;
        // With room for 6 rows and row 2 on top, rows 2 to 7 pass. The minimum of 1 keeps the
        // range from being empty when an item is taller than the list.
        EXPECT_LT(row, top + std::max(1, rows)) << "cell " << cell;
    }
}

// Each of the three screens runs with 10, 26, 45 and 60 initials. The names become part of the
// test names, so they must be unique and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, LetterBar,
                         ::testing::Values(BarCase{"Ten480x800", {480, 800}, 96, 10},
                                           BarCase{"TwentySix480x800", {480, 800}, 96, 26},
                                           BarCase{"FortyFive480x800", {480, 800}, 96, 45},
                                           BarCase{"Sixty480x800", {480, 800}, 96, 60},
                                           BarCase{"Ten240x320", {240, 320}, 96, 10},
                                           BarCase{"TwentySix240x320", {240, 320}, 96, 26},
                                           BarCase{"FortyFive240x320", {240, 320}, 96, 45},
                                           BarCase{"Sixty240x320", {240, 320}, 96, 60},
                                           BarCase{"Ten480x800At192Dpi", {480, 800}, 192, 10},
                                           BarCase{"TwentySix480x800At192Dpi", {480, 800}, 192, 26},
                                           BarCase{"FortyFive480x800At192Dpi", {480, 800}, 192, 45},
                                           BarCase{"Sixty480x800At192Dpi", {480, 800}, 192, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelicardia
