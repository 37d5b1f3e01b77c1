// The program's main screens at 480 x 800 and 240 x 320, each reached by a scripted run of the
// real program and compared pixel for pixel with tests/reference/screen_<size>_<what>.png.

#include "scripted_run.h"

#include "graphics/geometry.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/reference_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace pelicardia::testing {
namespace {

struct ScreenSize {
    const char* name;
    Point size;
};

// The contact list sorted by last name: Chiara Bianchi is the fifth row from the top, Mei Lin
// Chen (with a photo and the most details) the second of the letter C.
constexpr int bianchi_row = 4;
constexpr int letter_c = 2;
constexpr int chen_row_of_c = 1;

class Screenshots : public ScriptedRun, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        m_screen = GetParam().size;
        // Dates are written in the zone and the language of the environment.
        m_environment.set("TZ", "UTC");
        m_environment.set("LC_ALL", "C.UTF-8");
        ScriptedRun::SetUp();
        write_old_call_history();
    }

    // The demo calls moved to 2020: a call shows its day and month and never its time of day,
    // which it would only for a call from today on.
    void write_old_call_history() const {
        std::string list = file_text(demo() / "calls.txt");
        for (std::size_t at = list.find("\n2026-"); at != std::string::npos;
             at = list.find("\n2026-", at + 1)) {
            list.replace(at + 1, 4, "2020");
        }
        const std::filesystem::path old_list = m_folder / "old_calls.txt";
        write_bytes(old_list, list);
        std::filesystem::remove(calls_database());
        ChildProcess maker("/usr/bin/env",
                           {"python3", PELICARDIA_SOURCE_DIR "/tools/make_call_history.py",
                            old_list.string(), calls_database().string()});
        ASSERT_EQ(maker.wait(), 0) << "the old call history could not be made";
    }

    // Runs the script that leads to one screen and compares its shot with the reference.
    void expect_screen(const std::string& what, const std::function<void(Script&)>& steps) {
        Script script;
        steps(script);
        script.shot(shot(what)).quit();
        ASSERT_EQ(run(script), 0);
        const auto picture = read_shot(what);
        ASSERT_TRUE(picture) << "no shot of " << what;
        expect_reference(*picture, std::string("screen_") + GetParam().name + "_" + what);
    }

    Point tab(std::u16string_view button) const {
        return centre_of(u"MainForm", {u"panelMainBottom", button});
    }
    Point card_button(std::u16string_view button) const {
        return centre_of(u"ContactForm", {button});
    }
    // A row of the contact list, left of the letter bar.
    Point contact_row(int index) const {
        const Rect list = default_skin().rect(u"MainForm", {u"panelAlphabet", u"list"});
        const std::int32_t height =
            default_skin().skin().get_scaled_int(u"AlphabetPanel", u"list", u"ItemHeight", 60);
        return {list.left + (list.right - list.left) / 3, list.top + index * height + height / 2};
    }

    // A cell of the letter bar, which runs down the right edge of the list.
    Point letter_cell(int index) const {
        const Rect list = default_skin().rect(u"MainForm", {u"panelAlphabet", u"list"});
        const Skin& skin = default_skin().skin();
        const std::int32_t height =
            skin.get_scaled_int(u"AlphabetPanel", u"list", u"AlphaCellHeight", 24);
        const std::int32_t border =
            skin.get_scaled_int(u"AlphabetPanel", u"list", u"AlphaCellVBorder", 4);
        return {list.right - 6, list.top + border + index * height + height / 2};
    }

    void open_card(Script& script, int row) const {
        script.wait(1.0).tap(contact_row(row)).wait(1.0);
    }
    void open_chen(Script& script) const {
        script.wait(1.0).tap(letter_cell(letter_c));
        open_card(script, chen_row_of_c);
    }
    // The demo cards give way to a few in many scripts, the first with a name, a company and an
    // address longer than any row.
    void write_contacts_in_many_scripts() const {
        struct Card {
            const char* last;
            const char* first;
            const char* company;
            const char* email;
        };
        const Card cards[] = {
            {"Abernathy-Wolfeschlegelsteinhausenbergerdorff", "Hubert Blaine \U0001F600",
             "International Consolidated Airlines Group Holdings",
             "hubert.blaine.abernathy-wolfeschlegelsteinhausenbergerdorff@example.com"},
            {"\u05DB\u05D4\u05DF", "\u05D3\u05D5\u05D3",
             "\u05EA\u05E2\u05E9\u05D9\u05D5\u05EA "
             "\u05D0\u05DC\u05D5\u05DF",
             "david@example.co.il"},
            {"\u0639\u0628\u062F \u0627\u0644\u0644\u0647", "\u0645\u062D\u0645\u062F",
             "\u0634\u0631\u0643\u0629 \u0627\u0644\u0646\u0648\u0631 \u0644\u0644\u062A"
             "\u062C\u0627\u0631\u0629",
             "mohammed@example.ae"},
            {"\u0936\u0930\u094D\u092E\u093E", "\u092A\u094D\u0930\u093F\u092F\u093E",
             "\u092D\u093E\u0930\u0924 \u0938\u0949\u092B\u094D\u091F\u0935\u0947\u092F"
             "\u0930",
             "priya@example.in"},
            {"\u5C71\u7530", "\u592A\u90CE",
             "\u682A\u5F0F\u4F1A\u793E\u3055\u304F\u3089 "
             "\U0001F338\u2615",
             "taro@example.jp"},
            {"\u738B", "\u5C0F\u660E", "\u5317\u4EAC\u79D1\u6280\u6709\u9650\u516C\u53F8",
             "xiaoming@example.cn"},
        };
        std::filesystem::remove_all(contacts_folder());
        std::filesystem::create_directories(contacts_folder());
        int number = 0;
        for (const Card& card : cards) {
            ++number;
            const std::string uid = "world-" + std::to_string(number);
            write_bytes(contacts_folder() / (uid + ".vcf"),
                        std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:") + uid +
                            "\r\nFN:" + card.first + " " + card.last + "\r\nN:" + card.last + ";" +
                            card.first + ";;;\r\nORG:" + card.company +
                            "\r\nTEL;TYPE=CELL:+1 555 0100 " + std::to_string(number) +
                            "\r\nEMAIL;TYPE=INTERNET:" + card.email + "\r\nEND:VCARD\r\n");
        }
    }

    // Initials of several scripts and kinds of names beside two demo cards with photos.
    void write_faces() const {
        for (const auto& entry : std::filesystem::directory_iterator(contacts_folder())) {
            const std::string text = file_text(entry.path());
            if (text.find("FN:Samuel Okafor") == std::string::npos &&
                text.find(
                    "FN:\u041C\u0438\u0445\u0430\u0438\u043B \u041E\u0440\u043B\u043E\u0432") ==
                    std::string::npos) {
                std::filesystem::remove(entry.path());
            }
        }
        // The structured name (empty for a company) and the formatted one.
        const std::pair<const char*, const char*> names[] = {
            {"Lee;Anna", "Anna Lee"},
            {"\u041A\u043E\u0432\u0430\u043B\u0435\u043D\u043A\u043E;"
             "\u041E\u043B\u0435\u043D\u0430",
             "\u041E\u043B\u0435\u043D\u0430 "
             "\u041A\u043E\u0432\u0430\u043B\u0435\u043D\u043A\u043E"},
            {"\u738B;\u5C0F\u660E", "\u738B\u5C0F\u660E"},
            {"Moreau;E\u0301lodie", "E\u0301lodie Moreau"},
            {";", "Maple & Finch Dental"},
            {";", "24/7 Locksmiths"},
        };
        int number = 0;
        for (const auto& [structured, formatted] : names) {
            const std::string uid = "face-" + std::to_string(++number);
            const bool company = std::string(structured) == ";";
            write_bytes(contacts_folder() / (uid + ".vcf"),
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + formatted +
                            "\r\nN:" + structured + ";;;\r\n" +
                            (company ? "ORG:" + std::string(formatted) + "\r\n" : "") +
                            "END:VCARD\r\n");
        }
    }

    // A card with every kind of detail, more than the store writes, alone in the folder.
    void write_full_card() const {
        write_only_card("full.vcf",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:full\r\nN:Roe;Rita;;;\r\n"
                        "FN:Rita Roe\r\nNICKNAME:Ri\r\nTEL;TYPE=CELL:+49 171 1000001\r\n"
                        "TEL;TYPE=CELL:+49 171 1000002\r\nTEL;TYPE=WORK,FAX:+49 30 1000003\r\n"
                        "item1.TEL:+49 30 1000004\r\nitem1.X-ABLabel:Gym\r\n"
                        "EMAIL;TYPE=HOME:rita@example.org\r\nEMAIL:rr@example.org\r\n"
                        "EMAIL:r.roe@example.org\r\nEMAIL;TYPE=WORK:rita@work.example\r\n"
                        "ADR;TYPE=HOME:;;Main St. 1;Berlin;;10115;Germany\r\nBDAY:1985-04-12\r\n"
                        "NOTE:Call after six\r\nIMPP:sip:rita@voip.example\r\nEND:VCARD\r\n");
    }
    // "New contact", the first of the menu's five rows, which rise from its bottom.
    void open_new_contact(Script& script) const {
        const Rect menu = default_skin().rect(u"MainForm", {u"panelMenu"});
        const std::int32_t row =
            default_skin().skin().get_scaled_int(u"", u"Menu", u"ItemHeight", 40);
        script.wait(1.0).tap(tab(u"btnMenu")).wait(1.0);
        script.tap({(menu.left + menu.right) / 2, menu.bottom - row * 11 / 2}).wait(1.0);
    }
    Point first_detail() const {
        const Rect list = default_skin().rect(u"ContactForm", {u"listFields"});
        const std::int32_t row =
            default_skin().skin().get_scaled_int(u"ContactForm", u"listFields", u"ItemHeight", 0);
        return {(list.left + list.right) / 2, list.top + row / 2};
    }

    // The language the next run starts in, as a choice in the menu would have saved it.
    void choose_language(const std::string& title) const {
        write_bytes(settings_file(), "Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\n"
                                     "\"Language\"=\"" +
                                         title + "\"\n");
    }

    void tick_favorite(Script& script) const {
        script.tap(card_button(u"chkFavorite")).wait(0.5).tap(card_button(u"btnBack"));
    }

private:
    Environment m_environment;
};

TEST_P(Screenshots, ContactList) {
    expect_screen("contacts", [](Script& script) { script.wait(1.0); });
}

TEST_P(Screenshots, FavoritesWithTwoTicked) {
    expect_screen("favorites", [this](Script& script) {
        open_card(script, bianchi_row);
        tick_favorite(script);
        open_chen(script);
        tick_favorite(script);
        script.wait(1.0).tap(tab(u"btnFavorites")).wait(1.0);
    });
}

TEST_P(Screenshots, RecentCalls) {
    expect_screen("recent",
                  [this](Script& script) { script.wait(1.0).tap(tab(u"btnRecent")).wait(1.0); });
}

// The program's language writes the calls' dates and the numbers' labels.
TEST_P(Screenshots, RecentCallsInGerman) {
    choose_language("german");
    expect_screen("recent_german",
                  [this](Script& script) { script.wait(1.0).tap(tab(u"btnRecent")).wait(1.0); });
}

TEST_P(Screenshots, RecentCallsInRussian) {
    choose_language("russian");
    expect_screen("recent_russian",
                  [this](Script& script) { script.wait(1.0).tap(tab(u"btnRecent")).wait(1.0); });
}

TEST_P(Screenshots, OpenMenu) {
    expect_screen("menu",
                  [this](Script& script) { script.wait(1.0).tap(tab(u"btnMenu")).wait(1.0); });
}

TEST_P(Screenshots, CardInViewMode) {
    expect_screen("card", [this](Script& script) { open_chen(script); });
}

TEST_P(Screenshots, CardInEditMode) {
    expect_screen("card_edit", [this](Script& script) {
        open_chen(script);
        script.tap(card_button(u"chkEdit")).wait(1.0);
    });
}

TEST_P(Screenshots, KeyboardOverTheFirstName) {
    expect_screen("keyboard", [this](Script& script) {
        open_chen(script);
        script.tap(card_button(u"chkEdit")).wait(1.0).tap(card_button(u"btnFirst")).wait(1.0);
    });
}

// Every detail of a card, the ones the store does not write among them, with their labels.
TEST_P(Screenshots, CardWithEveryKindOfDetail) {
    write_full_card();
    expect_screen("card_full", [this](Script& script) { open_card(script, 0); });
}

// The note shows on lines of its own, wrapped to the row, which is as tall as they are.
TEST_P(Screenshots, CardWithANoteOfSeveralLines) {
    write_only_card("note.vcf", card_with_note);
    expect_screen("card_note", [this](Script& script) { open_card(script, 0); });
}

TEST_P(Screenshots, NewContact) {
    expect_screen("new_contact", [this](Script& script) { open_new_contact(script); });
}

TEST_P(Screenshots, AddDetailChooser) {
    expect_screen("add_detail", [this](Script& script) {
        open_new_contact(script);
        script.tap(first_detail()).wait(1.0);
    });
}

TEST_P(Screenshots, ContactListInManyScripts) {
    write_contacts_in_many_scripts();
    expect_screen("scripts_contacts", [](Script& script) { script.wait(1.0); });
}

TEST_P(Screenshots, ContactListOfFaces) {
    write_faces();
    expect_screen("faces_contacts", [](Script& script) { script.wait(1.0); });
}

TEST_P(Screenshots, CardWithALongNameAndAddress) {
    write_contacts_in_many_scripts();
    expect_screen("scripts_card_long", [this](Script& script) { open_card(script, 0); });
}

// The Latin card sorts first, then the Hebrew and the Arabic one.
TEST_P(Screenshots, CardInArabic) {
    write_contacts_in_many_scripts();
    expect_screen("scripts_card_arabic", [this](Script& script) { open_card(script, 2); });
}

// A search typed into the field's keyboard, and one that finds nothing.
TEST_P(Screenshots, SearchWithResults) {
    expect_screen("search_results", [this](Script& script) {
        const Point hint = centre_of(u"MainForm", {u"panelAlphabet", u"lblSearchHint"});
        script.wait(1.0).tap(hint).wait(1.0).text("an").key("Enter").wait(1.0);
    });
}

TEST_P(Screenshots, SearchWithoutResults) {
    expect_screen("search_none", [](Script& script) { script.wait(1.0).text("qqq").wait(0.5); });
}

// The loading screen as "Exit" shows it: at the start its bar follows the loader thread, whose
// pace no script controls.
TEST_P(Screenshots, LoadingScreen) {
    expect_screen("loading", [this](Script& script) {
        script.wait(1.0).tap(tab(u"btnMenu")).wait(1.0).tap(exit_row()).wait(0.5);
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screenshots,
                         ::testing::Values(ScreenSize{"480x800", {480, 800}},
                                           ScreenSize{"240x320", {240, 320}}),
                         [](const auto& info) { return std::string("screen_") + info.param.name; });

} // namespace
} // namespace pelicardia::testing
