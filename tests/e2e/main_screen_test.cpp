// The main screen of the real program on the demo address book: the menu's sorting, languages
// and settings, the recent calls, and cards changed on disk while the program runs.

#include "main_screen_run.h"

#include "graphics/geometry.h"
#include "support/reference_picture.h"

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pelicardia::testing {
namespace {

using ::testing::HasSubstr;

class MainScreen : public MainScreenRun {};

// The Sort submenu lists every mode, the one in use checked, in the order first name, last name,
// company; its rows rise from the bottom.
constexpr int firstname_row = 2;
constexpr int lastname_row = 1;
constexpr int company_row = 0;

TEST_F(MainScreen, EachSortingModeReordersTheListAndRebuildsTheLetterBar) {
    Script script;
    script.wait(1.0).shot(shot("by_last_name"));
    choose(script, sort_item, firstname_row);
    script.shot(shot("by_first_name"));
    choose(script, sort_item, company_row);
    script.shot(shot("by_company"));
    choose(script, sort_item, lastname_row);
    script.shot(shot("by_last_name_again"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto by_last = read_shot("by_last_name");
    const auto by_first = read_shot("by_first_name");
    const auto by_company = read_shot("by_company");
    const auto by_last_again = read_shot("by_last_name_again");
    ASSERT_TRUE(by_last && by_first && by_company && by_last_again);

    // Olumide Adeyemi leads by last name, Agnieszka Wiśniewska by first name.
    EXPECT_GT(pixels_changed(*by_last, *by_first, contact_row(0)), 0);
    EXPECT_GT(pixels_changed(*by_last, *by_first, letter_bar()), 0);
    // She has no company, so by company she is "agnieszkawiśniewska" and still leads, shown the
    // same way; Amelia Hartley (Bluefin Logistics) gives the second row to Aoife Ní Bhriain.
    EXPECT_TRUE(same_pixels(*by_first, *by_company, contact_row(0)));
    EXPECT_GT(pixels_changed(*by_first, *by_company, contact_row(1)), 0);
    EXPECT_GT(pixels_changed(*by_first, *by_company, letter_bar()), 0);
    EXPECT_TRUE(same_pixels(*by_last, *by_last_again, contact_list()))
        << "back to the last name, list and letter bar are as at the start";
}

// Held on the bar, the list follows the finger from A down to the last letter before it is
// lifted, and stays where the finger left it.
TEST_F(MainScreen, ADragAlongTheLetterBarMovesTheListWhileTheFingerMoves) {
    const Rect bar = letter_bar();
    const std::int32_t x = (bar.left + bar.right) / 2;
    const auto at = [&](const char* step, std::int32_t y) {
        return std::string(step) + " " + std::to_string(x) + " " + std::to_string(y);
    };
    Script script;
    script.wait(1.0).line(at("down", bar.top + 4)).wait(0.2).shot(shot("at_first"));
    script.line(at("move", (bar.top + bar.bottom) / 2)).wait(0.2).shot(shot("at_middle"));
    script.line(at("move", bar.bottom - 4)).wait(0.2).shot(shot("at_last"));
    script.line(at("up", bar.bottom - 4)).wait(0.5).shot(shot("lifted"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto first = read_shot("at_first");
    const auto middle = read_shot("at_middle");
    const auto last = read_shot("at_last");
    const auto lifted = read_shot("lifted");
    ASSERT_TRUE(first && middle && last && lifted);
    EXPECT_GT(pixels_changed(*first, *middle, contact_row(0)), 0);
    EXPECT_GT(pixels_changed(*middle, *last, contact_row(0)), 0);
    // While the finger is down the row's face may still be on its way; its names may not move.
    const Skin& skin = default_skin().skin();
    Rect names = contact_row(0);
    names.left += skin.get_point(u"AlphabetPanel", u"list", u"BorderMin", {0, 0}).x +
                  skin.get_scaled_int(u"AlphabetPanel", u"list", u"AvatarSize", 0) +
                  skin.get_scaled_int(u"AlphabetPanel", u"list", u"AvatarGap", 0);
    EXPECT_TRUE(same_pixels(*last, *lifted, names));
}

// The submenus check the sorting mode and the language in force, and a row stays where it was
// whichever mode is checked.
TEST_F(MainScreen, TheSubmenusCheckTheChoiceInForceAndKeepTheirRows) {
    Script script;
    script.wait(1.0).tap(menu_button()).wait(1.0).tap(menu_item(sort_item)).wait(1.0);
    script.shot(shot("sort_by_last_name")).tap(menu_item(company_row)).wait(1.0);
    script.tap(menu_button()).wait(1.0).tap(menu_item(sort_item)).wait(1.0);
    script.shot(shot("sort_by_company")).tap(menu_button()).wait(1.0);
    script.tap(menu_button()).wait(1.0).tap(menu_item(language_item)).wait(1.0);
    script.shot(shot("languages"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto by_last = read_shot("sort_by_last_name");
    const auto by_company = read_shot("sort_by_company");
    const auto languages = read_shot("languages");
    ASSERT_TRUE(by_last && by_company && languages);
    expect_reference(*by_last, "menu_sort_checked");
    expect_reference(*languages, "menu_language_checked");
    EXPECT_TRUE(same_pixels(*by_last, *by_company, menu_row(firstname_row)));
    EXPECT_GT(pixels_changed(*by_last, *by_company, menu_row(company_row)), 0);
    EXPECT_GT(pixels_changed(*by_last, *by_company, menu_row(lastname_row)), 0);
}

// A tap on the darkened list above the menu only closes the menu: no card opens under it.
TEST_F(MainScreen, ATapOutsideTheMenuClosesItAndOpensNoContact) {
    Script script;
    script.wait(1.0).shot(shot("before")).tap(menu_button()).wait(1.0).shot(shot("open"));
    script.tap(SkinLayout::centre(contact_row(0))).wait(1.5).shot(shot("after"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto before = read_shot("before");
    const auto open = read_shot("open");
    const auto after = read_shot("after");
    ASSERT_TRUE(before && open && after);
    EXPECT_GT(pixels_changed(*before, *open, contact_row(0)), 0) << "the scrim darkens the list";
    EXPECT_TRUE(same_pixels(*before, *after, contact_list()));
    EXPECT_TRUE(same_pixels(*before, *after, bottom_bar()));
    EXPECT_EQ(file_text(opened_file()), "");
}

// Which contact leads the list in each mode: its card's first field dials its first number.
struct LeadingContact {
    const char* name;
    int sort_sub_item; // in the Sort submenu of the default mode; -1: no change
    const char* number;
};

class SortingLeader : public MainScreen, public ::testing::WithParamInterface<LeadingContact> {};

TEST_P(SortingLeader, TheFirstRowOpensTheContactThatSortsFirst) {
    Script script;
    script.wait(1.0);
    if (GetParam().sort_sub_item >= 0) {
        choose(script, sort_item, GetParam().sort_sub_item);
    }
    script.tap(SkinLayout::centre(contact_row(0))).wait(1.0).tap(card_field(0)).wait(0.5);
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_EQ(opened_text(), std::string("tel:") + GetParam().number + "\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, SortingLeader,
                         ::testing::Values(LeadingContact{"last_name_Olumide_Adeyemi", -1,
                                                          "+1-713-555-0112"},
                                           LeadingContact{"first_name_Agnieszka_Wisniewska",
                                                          firstname_row, "+49-30-12345122"},
                                           LeadingContact{"company_Agnieszka_Wisniewska",
                                                          company_row, "+49-30-12345122"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainScreen, TheFavoritesTabHasNoSortItem) {
    Script script;
    script.wait(1.0).tap(menu_button()).wait(1.0).shot(shot("contacts_menu"));
    script.tap(tab(u"btnFavorites")).wait(1.0).tap(menu_button()).wait(1.0);
    script.shot(shot("favorites_menu"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto contacts = read_shot("contacts_menu");
    const auto favorites = read_shot("favorites_menu");
    ASSERT_TRUE(contacts && favorites);

    for (const int item : {exit_item, 1, language_item}) {
        EXPECT_TRUE(same_pixels(*contacts, *favorites, menu_row(item)))
            << "Exit, Minimize and Language stay, row " << item;
    }
    EXPECT_GT(pixels_changed(*contacts, *favorites, menu_row(sort_item)), 0) << "no Sort";
    EXPECT_TRUE(same_pixels(*contacts, menu_row(sort_item + 1), *favorites,
                            {menu_row(sort_item).left, menu_row(sort_item).top}))
        << "New contact comes down into the place of Sort";
    EXPECT_FALSE(same_pixels(*contacts, *favorites, menu_row(sort_item + 1)))
        << "and the menu ends below it";
}

// The Language submenu lists every language by file name, from the bottom russian, german,
// english.
constexpr int german_from_english = 1;
constexpr int russian_from_german = 0;

TEST_F(MainScreen, ChoosingALanguageChangesEveryTextAtOnceAndExitSavesItWithTheSorting) {
    Script script;
    script.wait(1.0);
    choose(script, sort_item, company_row);
    script.shot(shot("english"));
    script.tap(menu_button()).wait(1.0).shot(shot("english_menu")).tap(menu_button()).wait(1.0);
    choose(script, language_item, german_from_english);
    script.shot(shot("german"));
    choose(script, language_item, russian_from_german);
    script.shot(shot("russian")).tap(menu_button()).wait(1.0).shot(shot("russian_menu"));
    script.tap(menu_item(exit_item)).wait(2.0);
    ASSERT_EQ(run(script), 0);
    const auto english = read_shot("english");
    const auto german = read_shot("german");
    const auto russian = read_shot("russian");
    const auto english_menu = read_shot("english_menu");
    const auto russian_menu = read_shot("russian_menu");
    ASSERT_TRUE(english && german && russian && english_menu && russian_menu);

    for (const Rect& text : {title(), tab_rect(u"btnAlphabet"), tab_rect(u"btnFavorites"),
                             tab_rect(u"btnRecent"), tab_rect(u"btnMenu")}) {
        EXPECT_GT(pixels_changed(*english, *german, text), 0) << "English to German";
        EXPECT_GT(pixels_changed(*german, *russian, text), 0) << "German to Russian";
    }
    EXPECT_TRUE(same_pixels(*english, *german, contact_list())) << "names are not translated";
    EXPECT_GT(pixels_changed(*english, *russian, contact_list()), 0)
        << "in Russian order the Cyrillic companies come first";
    for (int item = exit_item; item <= sort_item + 1; ++item) {
        EXPECT_GT(pixels_changed(*english_menu, *russian_menu, menu_row(item)), 0)
            << "menu row " << item;
    }

    const std::string settings = settings_text();
    EXPECT_THAT(settings, HasSubstr("\"Language\"=\"russian\""));
    EXPECT_THAT(settings, HasSubstr("\"Sorting\"=dword:00000002"));
}

TEST_F(MainScreen, ARecentCallDialsRightOfItsIconAndOpensItsContactFromTheIcon) {
    // The newest call went out to Amelia Hartley's mobile.
    Script dial;
    dial.wait(1.0).tap(tab(u"btnRecent")).wait(1.0).tap(recent_row(0, 3 * icon_width()));
    ASSERT_EQ(run(dial.wait(0.5).quit()), 0);
    EXPECT_EQ(opened_text(), "tel:+44-7700-900101\n");
    std::filesystem::remove(opened_file());

    Script open;
    open.wait(1.0).tap(tab(u"btnRecent")).wait(1.0).shot(shot("recent"));
    open.tap(recent_row(0, icon_width() / 2)).wait(1.0).shot(shot("card"));
    // Her work number, below her department and title, is on no call: only her card has it.
    open.tap(card_field(3)).wait(0.5);
    ASSERT_EQ(run(open.quit()), 0);
    const auto recent = read_shot("recent");
    const auto card = read_shot("card");
    ASSERT_TRUE(recent && card);
    EXPECT_GT(pixels_changed(*recent, *card, bottom_bar()), 0) << "the card covers the tabs";
    EXPECT_EQ(opened_text(), "tel:+44-20-7946-0101\n")
        << "the icon dials nothing; the card is Amelia Hartley's";
}

// Another program rewrites a card while the main screen shows; the script takes a shot every
// half second so that the test can see the program take the change in.
class ChangedOnDisk : public MainScreen {
protected:
    static constexpr int shots_after_change = 60;
    static constexpr const char* olumide = "40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf";

    void shots_while_changing(Script& script) const {
        script.shot(shot("before"));
        for (int k = 0; k < shots_after_change; ++k) {
            script.wait(0.5).shot(shot("after" + std::to_string(k)));
        }
    }

    // As a sync tool writes: a temporary file in the folder, renamed over the card.
    void rewrite(const std::string& file_name, const std::string& text) const {
        const std::filesystem::path temporary = contacts_folder() / (file_name + ".part");
        write_bytes(temporary, text);
        std::filesystem::rename(temporary, contacts_folder() / file_name);
    }

    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }

    // Once the before shot exists: rewrites the card, then waits for the first shot whose rect
    // differs from the before shot; its number, or -1.
    int change_and_watch(const std::string& file_name, const std::string& text,
                         const Rect& rect) const {
        if (!eventually([&] { return std::filesystem::exists(shot("before")); })) {
            return -1;
        }
        const auto before = read_shot("before");
        rewrite(file_name, text);
        for (int k = 0; k < shots_after_change; ++k) {
            const std::string name = "after" + std::to_string(k);
            if (!eventually([&] { return std::filesystem::exists(shot(name)); })) {
                return -1;
            }
            const auto after = read_shot(name);
            if (before && after && pixels_changed(*before, *after, rect) > 0) {
                return k;
            }
        }
        return -1;
    }
};

// GNOME Calls writes a withheld call while the recent tab shows: it comes in at the top.
TEST_F(ChangedOnDisk, ACallWrittenWhileTheRecentTabShowsComesIn) {
    Script script;
    script.wait(1.0).tap(tab(u"btnRecent")).wait(1.0);
    shots_while_changing(script);
    const auto program = start(script.quit());
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(shot("before")); }));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(calls_database().c_str(), &database), SQLITE_OK);
    const std::string now = "strftime('%Y-%m-%dT%H:%M:%SZ', 'now')";
    EXPECT_EQ(sqlite3_exec(database,
                           ("INSERT INTO calls (answered, 'end', inbound, protocol, start, target)"
                            " VALUES (" +
                            now + ", " + now + ", 1, 'tel', " + now + ", '')")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
    const Rect first_row = {0, recent_row(0, 0).y - 4, m_screen.x, recent_row(0, 0).y + 4};
    int changed = -1;
    const auto before = read_shot("before");
    for (int k = 0; k < shots_after_change && changed < 0; ++k) {
        const std::string name = "after" + std::to_string(k);
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(shot(name)); }));
        const auto after = read_shot(name);
        if (before && after && pixels_changed(*before, *after, first_row) > 0) {
            changed = k;
        }
    }
    EXPECT_GE(changed, 0) << "the new call never showed";
    EXPECT_EQ(program->wait(std::chrono::seconds(90)), 0);
}

TEST_F(ChangedOnDisk, ARenamedContactMovesInTheList) {
    Script script;
    script.wait(1.0);
    shots_while_changing(script);
    const auto program = start(script.quit());
    const std::string renamed = replaced(replaced(vcard_text(olumide), "N:Adeyemi;", "N:Zubair;"),
                                         "FN:Olumide Adeyemi", "FN:Olumide Zubair");
    const int changed = change_and_watch(olumide, renamed, contact_list());
    ASSERT_GE(changed, 0) << "the list never showed the change";
    EXPECT_EQ(program->wait(std::chrono::seconds(90)), 0);

    const auto before = read_shot("before");
    const auto after = read_shot("after" + std::to_string(changed));
    ASSERT_TRUE(before && after);
    for (int k = 0; k + 1 < 10; ++k) {
        EXPECT_TRUE(same_pixels(*before, contact_row(k + 1), *after,
                                {contact_row(k).left, contact_row(k).top}))
            << "row " << k + 1 << " has moved up one";
    }
}

TEST_F(ChangedOnDisk, AnOpenCardShowsTheNewNumberAndDialsIt) {
    Script script;
    script.wait(1.0).tap(SkinLayout::centre(contact_row(0))).wait(1.0);
    shots_while_changing(script);
    script.tap(card_field(0)).wait(0.5);
    const auto program = start(script.quit());
    const std::string renumbered =
        replaced(vcard_text(olumide), "TEL;CELL:+1 713 555 0112", "TEL;CELL:+1 713 555 0199");
    const Rect fields = default_skin().rect(u"ContactForm", {u"listFields"});
    const int changed = change_and_watch(olumide, renumbered, fields);
    ASSERT_GE(changed, 0) << "the open card never showed the change";
    EXPECT_EQ(program->wait(std::chrono::seconds(90)), 0);

    const auto before = read_shot("before");
    const auto after = read_shot("after" + std::to_string(changed));
    ASSERT_TRUE(before && after);
    const Rect header = {0, 0, m_screen.x, fields.top};
    EXPECT_TRUE(same_pixels(*before, *after, header)) << "the name and photo stay";
    EXPECT_EQ(opened_text(), "tel:+1-713-555-0199\n");
}

} // namespace
} // namespace pelicardia::testing
