// The keypad layout of the real program (176 x 220, keys only): the list's cursor, Enter on it,
// and the soft and number keys acting through the buttons bound to them.

#include "main_screen_run.h"

#include "graphics/geometry.h"
#include "support/environment.h"
#include "support/reference_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelicardia::testing {
namespace {

using ::testing::HasSubstr;

class Keypad : public MainScreenRun {
protected:
    void SetUp() override {
        MainScreenRun::SetUp();
        m_screen = {176, 220};
        m_environment.set("PELICARDIA_KEYPAD", "1");
    }

    Rect screen() const { return {0, 0, m_screen.x, m_screen.y}; }
    Rect card_header() const {
        return {0, 0, m_screen.x, default_skin().rect(u"ContactForm", {u"listFields"}).top};
    }
    // The rows of the list that the screen shows whole.
    static constexpr int shown_rows = 6;

    // Whether the rows from..shown_rows - 1 of two shots are the same.
    bool same_rows_from(const PixelSurface& a, const PixelSurface& b, int from) const {
        for (int k = from; k < shown_rows; ++k) {
            if (!same_pixels(a, b, contact_row(k))) {
                return false;
            }
        }
        return true;
    }

    // One key (none: only the wait), the frames after it, and the shot then taken (none: no
    // shot).
    struct KeyStep {
        const char* key;
        double seconds;
        const char* shot;
    };
    using Shots = std::map<std::string, std::unique_ptr<PixelSurface>, std::less<>>;

    // Runs the steps one second after loading and quits; the shots that were written.
    Shots run_keys(const std::vector<KeyStep>& steps) const {
        Script script;
        script.wait(1.0);
        for (const KeyStep& step : steps) {
            if (*step.key != '\0') {
                script.key(step.key);
            }
            script.wait(step.seconds);
            if (step.shot != nullptr) {
                script.shot(shot(step.shot));
            }
        }
        Shots shots;
        if (run(script.quit()) != 0) {
            ADD_FAILURE() << "the program did not end well";
            return shots;
        }
        for (const KeyStep& step : steps) {
            if (step.shot != nullptr) {
                if (auto picture = read_shot(step.shot)) {
                    shots.emplace(step.shot, std::move(picture));
                }
            }
        }
        return shots;
    }

    Environment m_environment;
};

TEST_F(Keypad, UpAndDownMoveTheCursorAndEnterOpensTheCardUnderIt) {
    Shots shots = run_keys({{"", 0.0, "start"},
                            {"Down", 0.5, "down"},
                            {"Down", 0.5, "down_twice"},
                            {"Up", 0.5, "up"},
                            {"Enter", 1.0, "card_of_row_1"},
                            {"SOFT_RIGHT", 1.0, "back"},
                            {"Down", 0.5, nullptr},
                            {"Enter", 1.0, "card_of_row_2"}});
    ASSERT_EQ(shots.size(), 7u);
    const PixelSurface& start = *shots["start"];
    const PixelSurface& down = *shots["down"];
    const PixelSurface& down_twice = *shots["down_twice"];
    const PixelSurface& up = *shots["up"];
    const PixelSurface& card_1 = *shots["card_of_row_1"];
    const PixelSurface& back = *shots["back"];
    const PixelSurface& card_2 = *shots["card_of_row_2"];

    // The cursor starts on the first row; Down moves it to the second.
    EXPECT_GT(pixels_changed(start, down, contact_row(0)), 0) << "the cursor left row 0";
    EXPECT_GT(pixels_changed(start, down, contact_row(1)), 0) << "and came to row 1";
    EXPECT_TRUE(same_rows_from(start, down, 2));
    EXPECT_TRUE(same_pixels(down, down_twice, contact_row(0)));
    EXPECT_GT(pixels_changed(down, down_twice, contact_row(1)), 0);
    EXPECT_GT(pixels_changed(down, down_twice, contact_row(2)), 0);
    EXPECT_TRUE(same_rows_from(down, down_twice, 3));
    // Going up, the list scrolls past its top to bring the cursor towards the middle.
    EXPECT_GT(pixels_changed(down_twice, up, contact_list()), 0);

    EXPECT_GT(pixels_changed(up, card_1, bottom_bar()), 0) << "Enter opened a card";
    EXPECT_TRUE(same_pixels(up, back, screen())) << "SOFT_RIGHT is the card's back button";
    EXPECT_GT(pixels_changed(back, card_2, bottom_bar()), 0) << "Enter opened a card again";
    EXPECT_GT(pixels_changed(card_1, card_2, card_header()), 0)
        << "each time the card of the row under the cursor";
}

// The cursor starts on the first row, of the list and of a card: Enter acts there at once.
TEST_F(Keypad, EnterActsOnTheFirstRowBeforeAnyOtherKey) {
    const Shots shots = run_keys({{"", 0.0, "start"},
                                  {"Enter", 1.0, "card"},
                                  {"Enter", 1.0, nullptr},
                                  {"Down", 0.5, nullptr},
                                  {"Enter", 1.0, nullptr}});
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_GT(pixels_changed(*shots.at("start"), *shots.at("card"), bottom_bar()), 0)
        << "Enter opened the first contact's card";
    // Olumide Adeyemi, first by last name: his mobile number, then his address.
    EXPECT_EQ(opened_text(), "tel:+1-713-555-0112\n"
                             "mailto:olumide@example.net\n");
}

TEST_F(Keypad, AShortPressMovesOneRowAndAHeldKeyRepeats) {
    Shots shots = run_keys({{"", 0.0, "start"},
                            {"Down 0.15", 0.5, "short"},
                            {"Down 1.0", 0.5, "held"},
                            {"Enter", 1.0, "card"}});
    ASSERT_EQ(shots.size(), 4u);
    const PixelSurface& start = *shots["start"];
    const PixelSurface& short_press = *shots["short"];
    const PixelSurface& held = *shots["held"];

    EXPECT_GT(pixels_changed(start, short_press, contact_row(1)), 0) << "the cursor came to row 1";
    EXPECT_TRUE(same_rows_from(start, short_press, 2)) << "and no further";
    // Held for a second the cursor passes the middle of the list, which then scrolls with it.
    EXPECT_FALSE(same_pixels(start, held, contact_row(0))) << "the list scrolled";
    EXPECT_GT(pixels_changed(held, *shots["card"], bottom_bar()), 0) << "a card opened";
}

TEST_F(Keypad, TheNamesAndDetailsOfACardAreEditedAndASmsSentWithKeys) {
    // Olumide Adeyemi, first by last name, has a mobile number and an e-mail address.
    Script script;
    script.wait(1.0).key("Enter").wait(1.0);
    script.key("SOFT_LEFT").wait(1.0).shot(shot("edit"));
    // Up from the first detail goes to the company, then to the last name.
    script.key("Up").wait(0.5).shot(shot("company"));
    script.key("Up").wait(0.5).shot(shot("last_name"));
    script.key("Enter").wait(1.0).text("-Cole").key("Enter").wait(1.0);
    // Down from the company comes back to the first detail, which Enter edits.
    script.key("Down").wait(0.5).key("Down").wait(0.5);
    script.key("Enter").wait(1.0).text("9").key("Enter").wait(1.0);
    // In view mode Right picks the SMS picture of a number, Left the call again.
    script.key("SOFT_LEFT").wait(1.0);
    script.key("Right").wait(0.5).shot(shot("sms")).key("Enter").wait(0.5);
    script.key("Left").wait(0.5).key("Enter").wait(0.5);
    ASSERT_EQ(run(script.quit()), 0);
    const auto edit = read_shot("edit");
    const auto company = read_shot("company");
    const auto last_name = read_shot("last_name");
    ASSERT_TRUE(edit && company && last_name);

    const Rect company_field = default_skin().rect(u"ContactForm", {u"btnCompany"});
    const Rect last_field = default_skin().rect(u"ContactForm", {u"btnLast"});
    EXPECT_GT(pixels_changed(*edit, *company, company_field), 0) << "the company shows the focus";
    EXPECT_TRUE(same_pixels(*edit, *company, last_field));
    EXPECT_GT(pixels_changed(*company, *last_name, last_field), 0) << "then the last name";
    EXPECT_TRUE(same_pixels(*edit, *last_name, company_field));

    const std::string card =
        file_text(contacts_folder() / "40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf");
    EXPECT_THAT(card, HasSubstr("N:Adeyemi-Cole;Olumide;;;"));
    EXPECT_THAT(card, HasSubstr("TEL;CELL:+1 713 555 01129"));
    EXPECT_EQ(opened_text(), "sms:+1-713-555-01129\n"
                             "tel:+1-713-555-01129\n");
}

// SOFT_RIGHT goes back in view mode; in edit mode it must not ask to delete, or the slip of
// leaving edit mode and pressing Enter to call would delete the contact.
TEST_F(Keypad, TheBinHasAKeyOfItsOwnAndLeavingEditModeDropsItsQuestion) {
    const Shots shots = run_keys({{"Enter", 1.0, nullptr},
                                  {"SOFT_LEFT", 1.0, "edit"},
                                  {"SOFT_RIGHT", 1.0, "soft_right"},
                                  {"*", 1.0, "asked"},
                                  {"SOFT_LEFT", 1.0, "view"},
                                  {"Enter", 1.0, nullptr}});
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_TRUE(same_pixels(*shots.at("edit"), *shots.at("soft_right"), screen()))
        << "SOFT_RIGHT does nothing in edit mode";
    EXPECT_GT(pixels_changed(*shots.at("edit"), *shots.at("asked"), card_header()), 0)
        << "\"*\" asks to delete the contact";
    EXPECT_TRUE(
        std::filesystem::exists(contacts_folder() / "40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf"));
    EXPECT_EQ(opened_text(), "tel:+1-713-555-0112\n") << "Enter called the number";
}

// "Add detail" ends the details in edit mode; Enter on it opens the chooser, whose first entry
// Enter takes, and the keyboard's value becomes the card's new line.
TEST_F(Keypad, ADetailIsAddedWithKeys) {
    Script script;
    script.wait(1.0).key("Enter").wait(1.0).key("SOFT_LEFT").wait(1.0);
    script.key("Down").wait(0.5).key("Down").wait(0.5).key("Enter").wait(1.0);
    script.shot(shot("chooser"));
    script.key("Enter").wait(1.0).text("Boss").key("Enter").wait(1.0);
    ASSERT_EQ(run(script.quit()), 0);
    const auto chooser = read_shot("chooser");
    ASSERT_TRUE(chooser);
    expect_reference(*chooser, "keypad_add_detail");
    EXPECT_THAT(file_text(contacts_folder() / "40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf"),
                HasSubstr("\nTITLE:Boss"));
}

// The chooser has more entries than the screen has room for: it shows whole rows, and the
// cursor's row, the last entry's too, shows whole; the accent mark of the cursor runs down its
// left edge.
TEST_F(Keypad, EveryEntryOfTheChooserShowsWholeUnderTheCursor) {
    std::vector<KeyStep> steps = {{"Enter", 1.0, nullptr},
                                  {"SOFT_LEFT", 1.0, nullptr},
                                  {"Down", 0.5, nullptr},
                                  {"Down", 0.5, nullptr},
                                  {"Enter", 1.0, "first"}};
    const char* names[] = {"second", "third", "fourth", "fifth", "last"};
    for (const char* name : names) {
        steps.push_back({"Down", 0.5, name});
    }
    Shots shots = run_keys(steps);
    ASSERT_EQ(shots.size(), 6u);
    const std::int32_t row = row_height(u"", u"Menu");
    const auto marked = [&](const PixelSurface& shot) {
        const Pixel mark = shots.at("first")->row(m_screen.y - 5 * row + row / 2)[1];
        std::int32_t count = 0;
        for (std::int32_t y = 0; y < m_screen.y; ++y) {
            count += shot.row(y)[1] == mark ? 1 : 0;
        }
        return count;
    };
    for (const auto& [name, shot] : shots) {
        EXPECT_EQ(marked(*shot), row) << name;
    }
}

// The cursor on a note of several lines covers all of them.
TEST_F(Keypad, TheCursorCoversANoteOfSeveralLines) {
    write_only_card("note.vcf", card_with_note);
    const Shots shots = run_keys({{"Enter", 1.0, nullptr}, {"Down", 1.0, "note"}});
    ASSERT_EQ(shots.size(), 1u);
    expect_reference(*shots.at("note"), "keypad_card_note");
}

TEST_F(Keypad, ACardOpenedAfterAScrolledOneStartsAtItsTop) {
    // The eighth contact by last name, Mei Lin Chen, has more details than the card shows.
    Script script;
    script.wait(1.0);
    for (int i = 0; i < 7; ++i) {
        script.key("Down").wait(0.3);
    }
    script.key("Enter").wait(1.0).shot(shot("fresh"));
    for (int i = 0; i < 7; ++i) {
        script.key("Down").wait(0.3);
    }
    script.shot(shot("scrolled")).key("SOFT_RIGHT").wait(1.0);
    script.key("Enter").wait(1.0).shot(shot("again"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto fresh = read_shot("fresh");
    const auto scrolled = read_shot("scrolled");
    const auto again = read_shot("again");
    ASSERT_TRUE(fresh && scrolled && again);

    const Rect fields = default_skin().rect(u"ContactForm", {u"listFields"});
    const std::int32_t row =
        default_skin().skin().get_scaled_int(u"ContactForm", u"listFields", u"ItemHeight", 0);
    const Rect first_row{fields.left, fields.top, fields.right, fields.top + row};
    EXPECT_FALSE(same_pixels(*fresh, *scrolled, first_row)) << "the details scrolled";
    EXPECT_TRUE(same_pixels(*fresh, *again, fields))
        << "the card opens again at its top, the cursor on the first row";
}

TEST_F(Keypad, TheTabsAndTheMenuFollowTheKeysBoundToThem) {
    Shots shots = run_keys({{"", 0.0, "contacts"},
                            {"Left", 1.0, "recent"},
                            {"2", 1.0, "favorites"},
                            {"1", 1.0, "contacts_again"},
                            {"SOFT_RIGHT", 1.0, "menu"},
                            {"SOFT_RIGHT", 1.0, "menu_closed"}});
    ASSERT_EQ(shots.size(), 6u);
    const PixelSurface& contacts = *shots["contacts"];
    const PixelSurface& recent = *shots["recent"];
    const PixelSurface& favorites = *shots["favorites"];
    const PixelSurface& again = *shots["contacts_again"];
    const PixelSurface& menu = *shots["menu"];
    const PixelSurface& closed = *shots["menu_closed"];

    EXPECT_GT(pixels_changed(contacts, recent, title()), 0)
        << "Left: the recent calls, as the digits dial on the contacts tab";
    EXPECT_GT(pixels_changed(recent, favorites, title()), 0) << "2: the favorites";
    EXPECT_GT(pixels_changed(favorites, again, title()), 0) << "1: the contacts";
    EXPECT_TRUE(same_pixels(contacts, again, title()));
    for (const std::u16string_view button : {u"btnAlphabet", u"btnFavorites", u"btnRecent"}) {
        EXPECT_GT(pixels_changed(contacts, recent, tab_rect(button)) +
                      pixels_changed(recent, favorites, tab_rect(button)),
                  0)
            << "each tab shows whether it is checked";
    }
    const Rect menu_panel = default_skin().rect(u"MainForm", {u"panelMenu"});
    EXPECT_GT(pixels_changed(again, menu, menu_panel), 0) << "SOFT_RIGHT opened the menu";
    EXPECT_GT(pixels_changed(again, menu, tab_rect(u"btnMenu")), 0) << "the button is checked";
    EXPECT_TRUE(same_pixels(again, closed, contact_list())) << "and closed it again";
}

TEST_F(Keypad, TheMenuIsWorkedWithTheCursorAndEnter) {
    // The cursor starts on "NewContact"; two Downs go to "Sort"; its first mode is "Firstname".
    Shots shots = run_keys({{"", 0.0, "by_last_name"},
                            {"SOFT_RIGHT", 1.0, nullptr},
                            {"Down", 0.5, nullptr},
                            {"Down", 0.5, nullptr},
                            {"Enter", 1.0, nullptr},
                            {"Enter", 1.0, "by_first_name"},
                            {"Down", 0.5, nullptr},
                            {"Enter", 1.0, "card"}});
    ASSERT_EQ(shots.size(), 3u);
    const PixelSurface& by_last = *shots["by_last_name"];
    const PixelSurface& by_first = *shots["by_first_name"];
    const PixelSurface& card = *shots["card"];

    // Agnieszka Wiśniewska and Amelia Hartley now lead (the keypad layout has no letter bar).
    EXPECT_GT(pixels_changed(by_last, by_first, contact_row(0)), 0);
    EXPECT_GT(pixels_changed(by_last, by_first, contact_row(1)), 0);
    EXPECT_GT(pixels_changed(by_first, card, bottom_bar()), 0)
        << "the list has the keys again after the menu closed";
    EXPECT_THAT(settings_text(), HasSubstr("\"Sorting\"=dword:00000000"));
}

} // namespace
} // namespace pelicardia::testing
