#include "screens/main_form.h"

#include "contacts/document.h"
#include "controls/button.h"
#include "controls/fake_form_stack.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "runtime/active_scheduler.h"
#include "skin/menu_item.h"
#include "skin/skin.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/recording_listener.h"
#include "support/reference_picture.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

std::string utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

// Counts the requests and does nothing else, so a test can check both that Exit or Minimize asked
// for its own action and that it did not ask for the other one.
class RecordingWindow final : public ProgramWindow {
public:
    void minimize() override { ++minimized; }
    void quit_after_animation() override { ++quits; }

    int minimized = 0;
    int quits = 0;
};

// The opener records each URI it is given as a file in runs/.
constexpr const char* opener_script = "#!/bin/sh\n"
                                      "printf '%s' \"$1\" > \"$(dirname \"$0\")/runs/$$.part\"\n"
                                      "mv \"$(dirname \"$0\")/runs/$$.part\" "
                                      "\"$(dirname \"$0\")/runs/$$\"\n";

// Gives the calls one and the same start, 14 March 2020 at 9:26, so their order in the recent list
// rests on the order in which they are added: the last one added comes first.
CallRecord call(CallDirection direction, std::u16string number, std::u16string name,
                std::int32_t duration) {
    CallRecord record;
    record.direction = direction;
    record.number = std::move(number);
    record.name = std::move(name);
    record.duration = duration;
    // The flag follows from the direction, so an outgoing call counts as answered even with a
    // duration of 0. A test that needs an unanswered outgoing call has to clear the flag itself.
    record.answered = direction != CallDirection::Missed;
    record.start.set_date(2020, 3, 14);
    record.start.set_time(9, 26, 0.0);
    return record;
}

// Four contacts, two of them favorites, and three calls: the newest from Anna's work number, a
// missed one with a name only the call log knows, the oldest to a number nobody owns.
class MainFormTest : public ::testing::Test {
protected:
    // The time zone and the locale are fixed before anything is built: the pictures show times of
    // day, and the letter bar groups and sorts by the language's collation. With the machine's own
    // settings the expected results would vary.
    MainFormTest() {
        m_environment.set("TZ", "UTC");
        m_environment.set("LC_ALL", "en_US.UTF-8");
        // No file chooser portal: the menu has no import.
        m_environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // Made before the document and the form, and released after both in the destructor.
        m_scheduler = std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
        // These three write the files that the lines below open, so they come before the document
        // and the skin.
        write_opener();
        write_languages();
        write_cards();
        // The fixture writes the cards but neither the call database nor the favorites file, so
        // the calls and favorites come from the lines below. A test that needs a database on disk
        // creates it at records.db.
        m_document = std::make_unique<Document>(DocumentFiles{
            m_folder.file("contacts"), m_folder.file("records.db"), m_folder.file("fav.xml"), u""});
        m_document->store().load_contacts();
        m_document->restore_sorting(SortingMode::first_name);
        m_document->finish_loading();
        // The contacts have to be loaded by now, or id_of finds nobody. Zoe goes in before Anna,
        // so a favorites list that reads Anna, Zoe shows sorting and not the order of adding.
        m_document->add_favorite(id_of(u"Zoe"));
        m_document->add_favorite(id_of(u"Anna"));
        // Added from the oldest to the newest. The recent list then has Anna's call at index 0,
        // Carol's missed call at 1 and 0800 999 at 2. The durations cover both sides of an hour:
        // 3725 seconds are 1 h 2 min 5 s, and 65 seconds are 1 min 5 s.
        add_call(call(CallDirection::Outgoing, u"0800 999", u"", 3725));
        add_call(call(CallDirection::Missed, u"+49 30 555", u"Carol", 0));
        add_call(call(CallDirection::Incoming, u"0171 1234567", u"", 65));
        m_skin.load_language(m_folder.file("English.lng"));
        // The size of 240 by 320 is shared with the form stack and the surfaces the form is
        // painted on. The tap coordinates in the tests count on it too.
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_MAIN_FORM_SKIN), {{240, 320}, 96});
        install_program_window(&m_window);
        m_form = std::make_unique<MainForm>(m_skin, u"MainForm", m_events, *m_document);
        m_stack.push_form(*m_form);
        // Drops whatever building and showing the form reported, so a test that compares the whole
        // record sees just the events it caused.
        m_events.lines.clear();
    }
    // The form goes first because it holds a reference to the document. The window is then
    // uninstalled, since the global registration would otherwise point at a member that ends with
    // the fixture. The message queue is reset last, when nothing built here is left to post to it.
    ~MainFormTest() override {
        m_form.reset();
        install_program_window(nullptr);
        m_document.reset();
        m_scheduler.reset(); // the card decodes its photo on a worker that reports through it
        platform::reset_message_queue();
    }

    MainForm& form() { return *m_form; }
    Document& document() { return *m_document; }

    // Compares the whole first name exactly, accents included. An unknown name fails the test as
    // well as returning 0, because 0 is also what opened() gives when no card is shown, and the
    // two would compare as equal.
    ContactId id_of(std::u16string_view first_name) {
        for (const ContactEntry* entry : document().all()) {
            if (entry->contact.first_name == first_name) {
                return entry->contact.id;
            }
        }
        ADD_FAILURE() << "no contact " << utf8(first_name);
        return 0;
    }
    // A language file as the skin lists it.
    std::u16string language(std::u16string_view name) const {
        // The separator before the file name is a backslash, although the folder part is a native
        // path. The menu uses this whole string as the item's id and the form takes it as the
        // command, so it must match character for character.
        return m_folder.path().u16string() + u"\\" + std::u16string(name);
    }
    // Calls the document's call-log callback directly, naming the document's own log as the
    // sender, so a test can add a call without preparing a database.
    void add_call(const CallRecord& record) {
        document().on_call_added(document().call_log(), record);
    }

    // A tenth of a second held, as a finger taps.
    void tap(Point point) {
        // Down and up are at the same point, so the gesture has no movement that could be read as
        // a drag.
        form().pointer_down({point.x, point.y, 0, 0, 0});
        form().animate(0.1);
        form().pointer_up({point.x, point.y, 0, 0, 0});
    }
    // The buttons of the bottom bar, 60 wide at the foot of the screen.
    void tap_button(int column) { tap({column * 60 + 30, 300}); }
    // Column 3 puts the tap at x = 3 * 60 + 30 = 210. The button toggles, so a second call closes
    // the menu again.
    void open_menu() { tap_button(3); }

    // The id of each menu item, its sub-items' ids after a colon, a checked one marked with *.
    Lines menu() {
        // An item without sub-items gives its bare id, such as "Exit". The sorting item gives
        // "Sort: Firstname*, Lastname, Company" while the first name is the active order. Two
        // levels are read, and a closed menu gives an empty list because closing removes the
        // items.
        Lines lines;
        const VBCollection& items = form().menu_panel().root_item().items();
        for (std::int32_t index = 0; index < items.count(); ++index) {
            std::string line = utf8(items[index].id());
            for (std::int32_t sub = 0; sub < items[index].items().count(); ++sub) {
                const MenuItem& item = items[index].items()[sub];
                line += (sub == 0 ? ": " : ", ") + utf8(item.id()) + (item.checked() ? "*" : "");
            }
            lines.push_back(line);
        }
        return lines;
    }

    // The notice above the bottom bar; empty while it is hidden.
    std::u16string notice() {
        // The cast is to a reference, so a control of another type throws and fails the test
        // instead of reading as an empty notice.
        const auto& label = dynamic_cast<const Button&>(*form().find_control(u"lblNotice"));
        return label.is_visible() ? label.text() : u"";
    }

    // Which of the three panels are visible, in tab order.
    std::vector<bool> panels() {
        return {form().alphabet_panel().visible_flag(), form().favorites_panel().visible_flag(),
                form().recent_panel().visible_flag()};
    }

    // The contact shown on the card; 0 while the main form is on top.
    ContactId opened() {
        // Compares addresses: the card is a form owned by the main form, and it counts as opened
        // while it is the top of the stack.
        return m_stack.top_form() == &form().contact_form() ? form().contact_form().contact_id()
                                                            : 0;
    }

    // The URIs the opener has been given, once there are count of them; a few seconds at most.
    Lines opened_uris(std::size_t count) {
        // The opener is a separate process, so its result has to be polled for: 500 rounds of 10
        // ms, about 5 seconds. When the time runs out, the URIs found so far are returned and the
        // caller's comparison fails. The folder is listed in no fixed order, so comparing several
        // URIs in sequence would not be reliable.
        Lines uris;
        for (int attempt = 0; attempt < 500; ++attempt) {
            // Each round lists the folder from the start, so without this a URI seen in two rounds
            // would be counted twice.
            uris.clear();
            for (const auto& entry : std::filesystem::directory_iterator(m_folder / "runs")) {
                // The script writes to a .part file and then renames it, so a name without that
                // ending holds the complete URI. Reading the .part file could give half of one.
                if (entry.path().extension() != ".part") {
                    uris.push_back(testing::read_bytes(entry.path()));
                }
            }
            if (uris.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return uris;
    }

    // Declared first because the skin's initializer below reads its path. It is also destroyed
    // last, after the members that have files in it.
    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    std::unique_ptr<CActiveScheduler> m_scheduler;
    FakeFormStack m_stack{{240, 320}};
    Skin m_skin{m_folder.path().u16string()};
    testing::RecordingListener m_events;
    RecordingWindow m_window;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<MainForm> m_form;

private:
    // The script finds runs/ next to itself and does not create it, so the folder has to exist
    // before the first call. Each run names its file by its process id, which keeps two calls
    // apart. Without the execute permission the script could not be started.
    void write_opener() {
        const std::filesystem::path script = m_folder / "opener";
        testing::write_bytes(script, opener_script);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::create_directory(m_folder / "runs");
        m_environment.set("PELICARDIA_OPENER", script.string());
    }
    void write_languages() {
        // Defines just two texts. A text with no entry shows its key, which is why the tests can
        // look for words such as "Recent" or compare with what translate() returns.
        testing::write_bytes(m_folder / "English.lng",
                             "CallWithheld Withheld number\n"
                             "CallHistoryUnreadable Call history cannot be read\n");
        testing::write_bytes(m_folder / "German.lng",
                             "Alphabet Alle\nRecent Anrufe\nExit Ende\nMinimize Verkleinern\n");
        // Has no entry for Recent, which the language test uses to show that the tab falls back to
        // its key and does not keep the German word.
        testing::write_bytes(m_folder / "Russian.lng",
                             "Alphabet \xD0\x92\xD1\x81\xD0\xB5\nExit \xD0\x92\xD1\x8B\xD1\x85"
                             "\xD0\xBE\xD0\xB4\n");
    }
    // The names are chosen so that each sorting order gives another letter bar: first names start
    // with A, B, E, Z, last names with A, B, C, Z and companies with A, M, O, Z.
    void write_cards() {
        std::filesystem::create_directories(m_folder / "contacts");
        // The name serves as both the file name and the UID, and the import test relies on these
        // UIDs to count a card as already there. The body must end with a line break, because the
        // END line follows it directly.
        const auto card = [&](const std::string& name, const std::string& body) {
            testing::write_bytes(m_folder / "contacts" / (name + ".vcf"),
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + name + "\r\n" + body +
                                     "END:VCARD\r\n");
        };
        // The one contact with a number. It equals the number of the newest call, and that match
        // links the call to Anna.
        card("anna", "N:Berg;Anna;;;\r\nFN:Anna Berg\r\nORG:Zeta\r\n"
                     "TEL;TYPE=WORK:0171 1234567\r\n");
        card("bob", "N:Adams;Bob;;;\r\nFN:Bob Adams\r\nORG:Acme\r\n");
        card("zoe", "N:Clark;Zoe;;;\r\nFN:Zoe Clark\r\nORG:Mill\r\n");
        card("emile", "N:Zola;\xC3\x89mile;;;\r\nFN:\xC3\x89mile Zola\r\nORG:Orbit\r\n");
    }
};

TEST_F(MainFormTest, StartsOnTheAlphabetTabWithTheMenuClosed) {
    EXPECT_THAT(panels(), ElementsAre(true, false, false));
    EXPECT_TRUE(form().alphabet_tab().is_checked());
    EXPECT_FALSE(form().menu_button().is_checked());
    EXPECT_FALSE(form().menu_panel().visible_flag());
}

// In the parameter tables the name becomes the end of the test's name, so it has to be unique in
// its table and may hold letters, digits and underscores alone.
struct TabCase {
    const char* name;
    int column;
    std::vector<bool> panels;
};

class Tabs : public MainFormTest, public ::testing::WithParamInterface<TabCase> {};

// Whatever tab was active and with the menu open: the tab's panel alone shows and the menu
// closes; the state changes still reach the application.
TEST_P(Tabs, ShowTheirPanelAloneAndCloseTheMenu) {
    // Starts on the favorites tab, so the Favorites row covers a tap on the tab that is already
    // active: it still has to close the menu.
    tap_button(1);
    open_menu();
    ASSERT_TRUE(form().menu_panel().visible_flag());
    // Opening the menu also changes the button's state. Clearing the record here means the event
    // found at the end comes from the closing.
    m_events.lines.clear();

    tap_button(GetParam().column);
    EXPECT_EQ(panels(), GetParam().panels);
    EXPECT_FALSE(form().menu_button().is_checked());
    EXPECT_FALSE(form().menu_panel().visible_flag());
    EXPECT_THAT(form().menu_panel().root_item().items().count(), 0);
    EXPECT_THAT(m_events.lines, ::testing::Contains("state changed btnMenu"));
}

INSTANTIATE_TEST_SUITE_P(Each, Tabs,
                         ::testing::Values(TabCase{"Alphabet", 0, {true, false, false}},
                                           TabCase{"Favorites", 1, {false, true, false}},
                                           TabCase{"Recent", 2, {false, false, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bottom bar never holds the focus: its bound keys still reach it, and the focus moves to
// the list of the tab they choose.
TEST_F(MainFormTest, AKeyBoundInTheBottomBarSwitchesTheTabAndItsListTakesTheKeys) {
    EXPECT_TRUE(form().alphabet_panel().holds_focus());
    // Digit2 stands for the second button, the favorites tab, which is column 1 when counted from
    // 0.
    EXPECT_TRUE(form().key_down(KeyCode::Digit2));
    form().key_up(KeyCode::Digit2);
    EXPECT_EQ(panels(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(form().favorites_panel().holds_focus());
    EXPECT_TRUE(form().favorites_list().holds_focus());
    // No control takes this key, so it comes back as unhandled.
    EXPECT_FALSE(form().key_down(KeyCode::Digit7));
}

// The recent tab reads the calls that the call history got since the last read.
TEST_F(MainFormTest, TheRecentTabAsksTheCallLogForNewCalls) {
    // The row is written through a second connection after the document was built, so the document
    // cannot know it before it reads the file again. A failed statement is not checked here; it
    // would show as a missing call below.
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder / "records.db").c_str(), &database), SQLITE_OK);
    sqlite3_exec(database,
                 "CREATE TABLE 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,'answered' "
                 "BLOB,'end' BLOB,'inbound' INTEGER,'protocol' TEXT,'start' BLOB,'target' TEXT);"
                 "INSERT INTO calls (answered, 'end', inbound, start, target) VALUES"
                 " (NULL, '2026-12-20T10:00:00Z', 1, '2026-12-20T10:00:00Z', '0700 123');",
                 nullptr, nullptr, nullptr);
    // Closes the writing connection before the form reads the same file.
    sqlite3_close(database);
    const std::size_t before = document().recent_calls().size();
    tap_button(1);
    EXPECT_EQ(document().recent_calls().size(), before) << "only the recent tab reads";
    tap_button(2);
    ASSERT_EQ(document().recent_calls().size(), before + 1);
    // The new call starts in 2026 and the fixture's calls in 2020, so it belongs at the front.
    EXPECT_EQ(document().recent_calls().front().record.number, u"0700 123");
}

// The items leave out the language entry, because its ids contain the temporary folder's path and
// are known only while the test runs.
struct MenuCase {
    const char* name;
    int column;
    SortingMode mode;
    Lines items;
};

class MenuItems : public MainFormTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuItems, DependOnTheTabAndTheSortingMode) {
    // Set before the menu opens, since the items and their check marks are made on opening.
    document().set_sorting(GetParam().mode);
    tap_button(GetParam().column);
    open_menu();
    const std::string languages = "Language: " + utf8(language(u"English.lng")) + "*, " +
                                  utf8(language(u"German.lng")) + ", " +
                                  utf8(language(u"Russian.lng"));
    Lines expected = GetParam().items;
    // Two before the end is the place ahead of Minimize and Exit, so the same line works for the
    // shorter favorites menu: NewContact, ExportAll, Language, Minimize, Exit. English has the
    // mark because the fixture loaded it.
    expected.insert(expected.end() - 2, languages);
    EXPECT_EQ(menu(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, MenuItems,
    ::testing::Values(MenuCase{"AlphabetByFirstName",
                               0,
                               SortingMode::first_name,
                               {"NewContact", "ExportAll", "Sort: Firstname*, Lastname, Company",
                                "Minimize", "Exit"}},
                      MenuCase{"AlphabetByLastName",
                               0,
                               SortingMode::last_name,
                               {"NewContact", "ExportAll", "Sort: Firstname, Lastname*, Company",
                                "Minimize", "Exit"}},
                      MenuCase{"RecentByCompany",
                               2,
                               SortingMode::company,
                               {"NewContact", "ExportAll", "Sort: Firstname, Lastname, Company*",
                                "Minimize", "Exit"}},
                      MenuCase{"FavoritesHaveNoSorting",
                               1,
                               SortingMode::first_name,
                               {"NewContact", "ExportAll", "Minimize", "Exit"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry is there with three language files but not with two. Once Russian is gone, English,
// which is in use, and German remain. The file goes after the form was built, so the form must
// look at the folder again for the menu to change.
TEST_F(MainFormTest, WithOneOtherLanguageTheMenuHasNoLanguageItem) {
    std::filesystem::remove(m_folder / "Russian.lng");
    open_menu();
    EXPECT_THAT(menu(), ElementsAre("NewContact", "ExportAll",
                                    "Sort: Firstname*, Lastname, Company", "Minimize", "Exit"));
}

TEST_F(MainFormTest, ClosingTheMenuEmptiesIt) {
    open_menu();
    EXPECT_TRUE(form().menu_panel().visible_flag());
    // The second tap on the same button closes the menu.
    open_menu();
    EXPECT_FALSE(form().menu_panel().visible_flag());
    EXPECT_EQ(form().menu_panel().root_item().items().count(), 0);
    open_menu();
    // The six are NewContact, ExportAll, Sort, Language, Minimize and Exit. Items left over from
    // the first opening would raise the count.
    EXPECT_EQ(menu().size(), 6u) << "filled once, not twice";
}

struct SortCase {
    const char* name;
    const char16_t* command;
    SortingMode mode;
    Lines letters;
    Lines favorites; // first names
};

class Sorting : public MainFormTest, public ::testing::WithParamInterface<SortCase> {};

// The accented initial groups with its plain letter, as the language's collation has it.
TEST_P(Sorting, ResortsTheListsAndRebuildsTheLetterBar) {
    // The menu is opened so that its closing can be checked at the end. The command itself goes
    // straight to the handler, without a tap on the item.
    open_menu();
    form().on_menu_command(GetParam().command);
    EXPECT_EQ(document().sorting(), GetParam().mode);
    Lines letters;
    for (const std::u16string& letter : form().alphabet_list().letters()) {
        letters.push_back(utf8(letter));
    }
    EXPECT_EQ(letters, GetParam().letters);
    Lines favorites;
    for (const ContactEntry* entry : document().favorites()) {
        favorites.push_back(utf8(entry->contact.first_name));
    }
    EXPECT_EQ(favorites, GetParam().favorites);
    EXPECT_FALSE(form().menu_button().is_checked()) << "the menu closes";
}

// Anna Berg of Zeta comes before Zoe Clark of Mill by first and by last name, but after her by
// company. The Company row is therefore the one that shows the favorites being sorted anew.
INSTANTIATE_TEST_SUITE_P(
    Modes, Sorting,
    ::testing::Values(
        SortCase{"Firstname",
                 u"Firstname",
                 SortingMode::first_name,
                 {"A", "B", "E", "Z"},
                 {"Anna", "Zoe"}},
        SortCase{
            "Lastname", u"Lastname", SortingMode::last_name, {"A", "B", "C", "Z"}, {"Anna", "Zoe"}},
        SortCase{
            "Company", u"Company", SortingMode::company, {"A", "M", "O", "Z"}, {"Zoe", "Anna"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each change of one contact updates the bar for that contact alone, to what the whole list
// gives: a letter that comes takes its place in the list's order, one whose last contact left
// goes.
TEST_F(MainFormTest, TheLetterBarFollowsEachContactThatChanges) {
    const auto letters = [&] {
        Lines shown;
        for (const std::u16string& letter : form().alphabet_list().letters()) {
            shown.push_back(utf8(letter));
        }
        return shown;
    };
    // The callback for an added contact also serves for a change: an id the document already knows
    // replaces that entry. The contact is copied first, so the stored entry is not altered before
    // the document hears of it.
    const auto change = [&](ContactId id, std::u16string first_name) {
        Contact contact = document().find_entry(id)->contact;
        contact.first_name = std::move(first_name);
        document().on_contact_added(document().store(), contact);
    };
    // Needs an id that no loaded contact has, or it would replace a contact instead of adding one.
    const auto add = [&](ContactId id, std::u16string first_name) {
        Contact contact;
        contact.id = id;
        contact.first_name = std::move(first_name);
        document().on_contact_added(document().store(), contact);
    };
    const ContactId anna = id_of(u"Anna");
    const ContactId bob = id_of(u"Bob");
    const ContactId zoe = id_of(u"Zoe");
    ASSERT_EQ(letters(), (Lines{"A", "B", "E", "Z"}));
    // Bob was the one contact under B, so B goes and C comes in its place.
    change(bob, u"Carl");
    EXPECT_EQ(letters(), (Lines{"A", "C", "E", "Z"}));
    add(9001, u"Dora");
    EXPECT_EQ(letters(), (Lines{"A", "C", "D", "E", "Z"}));
    document().on_contact_removed(document().store(), zoe);
    EXPECT_EQ(letters(), (Lines{"A", "C", "D", "E"}));
    // Aaron joins Anna under A, so the renaming below moves a contact within a letter that has
    // two.
    add(9002, u"Aaron");
    change(anna, u"\u00C4nne");
    EXPECT_EQ(letters(), (Lines{"A", "C", "D", "E"})) << "two under A, accented or not";
    document().on_contact_removed(document().store(), 9002);
    change(anna, u"Yvonne");
    EXPECT_EQ(letters(), (Lines{"C", "D", "E", "Y"}));
    EXPECT_EQ(form().alphabet_list().cell_count(), 4);
}

TEST_F(MainFormTest, ALetterFindsItsFirstContact) {
    // By last name the rows are Adams, Berg, Clark and Zola, so C is at 2 and Z at 3. A letter
    // that nobody has gives 0, the same answer as for the first row.
    form().on_menu_command(u"Lastname");
    EXPECT_EQ(form().alphabet_list().find_cell(u"C"), 2);
    EXPECT_EQ(form().alphabet_list().find_cell(u"Z"), 3);
    EXPECT_EQ(form().alphabet_list().find_cell(u"Q"), 0);
}

// An x of 0 stands for an activation by key and any other x for a pointer. The test turns this
// into the event's first field, 0 for the key and -1 for the pointer.
struct ActivationCase {
    const char* name;
    int column; // the tab
    std::int32_t index;
    std::int32_t x;          // of the release point
    const char16_t* contact; // first name of the opened contact, or null
    const char* uri;         // dialled, or null
};

class Activation : public MainFormTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(Activation, OpensTheContactOrDialsTheCall) {
    const ActivationCase& row = GetParam();
    tap_button(row.column);
    // In tab order, so the row's column picks the list as well as the button.
    ListControl* lists[] = {&form().alphabet_list(), &form().favorites_list(),
                            &form().recent_list()};
    form().on_item_activated(*lists[row.column],
                             ItemEvent{row.x == 0 ? 0 : -1, row.index, {row.x, 20}});
    EXPECT_EQ(opened(), row.contact ? id_of(row.contact) : 0);
    if (row.uri) {
        EXPECT_THAT(opened_uris(1), ElementsAre(row.uri));
    } else {
        // A call of our own after the activation: it must be the only one.
        document().make_call(u"0");
        // Nothing marks the absence of a call, so the extra one ends the wait as soon as it
        // arrives; without it the poll would run its full time.
        EXPECT_THAT(opened_uris(1), ElementsAre("tel:0"));
    }
}

// The indexes cover the first place outside each list on both sides or one: -1, and the count of
// rows, which is 4 contacts, 2 favorites or 3 calls. In a call row the icon column ends between x
// 29, which opens the caller, and x 30, which dials. Spaces in the number become hyphens in the
// URI, so 0171 1234567 is dialled as tel:0171-1234567.
INSTANTIATE_TEST_SUITE_P(
    Lists, Activation,
    ::testing::Values(
        ActivationCase{"AlphabetRow", 0, 1, 100, u"Bob", nullptr},
        ActivationCase{"AlphabetBeforeTheFirstRow", 0, -1, 100, nullptr, nullptr},
        ActivationCase{"AlphabetAfterTheLastRow", 0, 4, 100, nullptr, nullptr},
        ActivationCase{"FavoritesRow", 1, 1, 100, u"Zoe", nullptr},
        ActivationCase{"FavoritesAfterTheLastRow", 1, 2, 100, nullptr, nullptr},
        ActivationCase{"CallIconColumnOpensTheCaller", 2, 0, 29, u"Anna", nullptr},
        ActivationCase{"CallByKeyOpensTheCaller", 2, 0, 0, u"Anna", nullptr},
        ActivationCase{"CallRightOfTheIconsDials", 2, 0, 30, nullptr, "tel:0171-1234567"},
        ActivationCase{"UnknownCallerIconColumnDoesNothing", 2, 1, 10, nullptr, nullptr},
        ActivationCase{"UnknownCallerIsStillDialled", 2, 1, 100, nullptr, "tel:+49-30-555"},
        ActivationCase{"CallAfterTheLastRow", 2, 3, 100, nullptr, nullptr},
        ActivationCase{"CallBeforeTheFirstRow", 2, -1, 0, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, OtherActivationsReachTheApplication) {
    // The tab button is not one of the form's lists, so the form passes the event on. The -1 in
    // the recorded line is the event's first field.
    form().on_item_activated(form().alphabet_tab(), ItemEvent{-1, 0, {}});
    EXPECT_THAT(m_events.lines, ElementsAre("item activated btnAlphabet 0 -1 0 0"));
}

// The name is also the end of the reference picture's name: "recent" is compared with
// main_form_recent. Renaming a row therefore means renaming its picture.
struct LookCase {
    const char* name;
    int column;
};

class Looks : public MainFormTest, public ::testing::WithParamInterface<LookCase> {};

// Contacts: rows end at the letter bar, whose last cell holds the accented initial. Calls: the
// missed one shows its time alone, the others their time above their duration; the caller's
// name column ends before them, and a linked contact shows its number with the number's label.
TEST_P(Looks, MatchTheReferencePicture) {
    tap_button(GetParam().column);
    form().animate(0.01);
    RenderSurface frame({240, 320});
    // An opaque white ground gives places the form leaves unpainted or half transparent a fixed
    // color for the comparison.
    fill_rect(frame, {0, 0}, {240, 320}, Color{255, 255, 255, 255});
    form().paint(frame, {0, 0});
    testing::expect_reference(*frame.target(), std::string("main_form_") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Tabs, Looks,
                         ::testing::Values(LookCase{"alphabet", 0}, LookCase{"recent", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A withheld number says so and keeps its duration; an outgoing call nobody answered has an icon
// of its own and no duration; a history that cannot be read ends the list with a row saying so.
TEST_F(MainFormTest, WithheldUnansweredAndUnreadableCallsShowWhatTheyAre) {
    CallRecord unanswered = call(CallDirection::Outgoing, u"0800 111", u"", 0);
    // The helper marked this outgoing call as answered, and without this line it would be drawn
    // like an ordinary one.
    unanswered.answered = false;
    add_call(unanswered);
    // An empty number is what makes the call a withheld one.
    add_call(call(CallDirection::Incoming, u"", u"", 40));
    // The text replaces whatever is at the database's path, and the run below makes the call log
    // try to read it and fail.
    testing::write_bytes(m_folder / "records.db", "not a database");
    document().call_log().run();
    ASSERT_FALSE(document().call_log().is_readable());
    // Three calls from the fixture, two added here and the row that tells of the unreadable
    // history.
    EXPECT_EQ(form().recent_list().item_count(), 6);
    tap_button(2);
    form().animate(0.01);
    RenderSurface frame({240, 320});
    fill_rect(frame, {0, 0}, {240, 320}, Color{255, 255, 255, 255});
    form().paint(frame, {0, 0});
    testing::expect_reference(*frame.target(), "main_form_recent_kinds");
}

// A deleted contact's calls show their own number at once, as a list built afresh shows them.
TEST_F(MainFormTest, ACallerThatGoesLeavesItsCallsWithTheirNumber) {
    // Takes the form as a parameter so that the existing form and the fresh one reach their
    // picture by the same steps.
    const auto recent_frame = [&](MainForm& shown) {
        shown.recent_tab().set_checked(true);
        shown.animate(0.01);
        auto frame = std::make_unique<RenderSurface>(Point{240, 320});
        shown.paint(*frame, {0, 0});
        return frame;
    };
    const std::unique_ptr<RenderSurface> before = recent_frame(form());
    document().on_contact_removed(document().store(), id_of(u"Anna"));
    const std::unique_ptr<RenderSurface> after = recent_frame(form());

    // Built after the contact was removed, from the same document and skin, so its picture is the
    // one the updated form has to match.
    MainForm fresh(m_skin, u"MainForm", m_events, document());
    m_stack.push_form(fresh);
    const std::unique_ptr<RenderSurface> expected = recent_frame(fresh);
    // The form is a local object, so it leaves the stack before it is destroyed.
    m_stack.remove_form(fresh);
    const auto differs = [](const RenderSurface& a, const RenderSurface& b) {
        // Compares row by row and just across the picture's width, so whatever the memory holds
        // between two rows has no part in it.
        for (std::int32_t y = 0; y < a.size().y; ++y) {
            if (!std::equal(a.target()->row(y), a.target()->row(y) + a.size().x,
                            b.target()->row(y))) {
                return true;
            }
        }
        return false;
    };
    // Without this check the next one could pass even if the removal had no visible effect at all.
    EXPECT_TRUE(differs(*before, *after));
    EXPECT_FALSE(differs(*expected, *after));
}

// Taps reach the form's handling through the panel and the list.
TEST_F(MainFormTest, TappingACallInItsIconColumnOpensTheCallerAndElsewhereDials) {
    tap_button(2);
    // x 10 lies in the icon column, left of 30, and y 20 in the first row, Anna's call. The later
    // tap at x 150 and y 60 is right of the icons in the second row, Carol's.
    tap({10, 20});
    EXPECT_EQ(opened(), id_of(u"Anna"));
    m_stack.remove_form(form().contact_form());
    tap({150, 60});
    EXPECT_THAT(opened_uris(1), ElementsAre("tel:+49-30-555"));
}

TEST_F(MainFormTest, ComingBackTheContactAndCallListsLoseTheirSelection) {
    form().alphabet_list().set_selection(2);
    form().favorites_list().set_selection(1);
    form().recent_list().set_selection(0);
    // The selections are set before the card opens, so what is checked below is the effect of
    // coming back from it. The favorites keep theirs.
    form().on_item_activated(form().alphabet_list(), ItemEvent{-1, 0, {100, 20}});
    ASSERT_EQ(opened(), id_of(u"Anna"));
    m_stack.remove_form(form().contact_form());
    EXPECT_EQ(form().alphabet_list().selection(), -1);
    EXPECT_EQ(form().recent_list().selection(), -1);
    EXPECT_EQ(form().favorites_list().selection(), 1);
}

// The first names of the rows a list shows.
Lines shown_names(const ContactSearch& search, bool favorites) {
    // Reads the results from the search and not from the list control, so the tests check the
    // control's item count separately.
    Lines names;
    for (const ContactEntry* entry : favorites ? search.favorites() : search.all()) {
        names.push_back(utf8(entry->contact.first_name));
    }
    return names;
}

TEST_F(MainFormTest, TypingOnTheContactsTabFiltersEveryListAndEscapeBringsTheWholeListBack) {
    AlphabetList& list = form().alphabet_list();
    const ContactSearch& search = form().search_row().search();
    // A position other than 0, so that both the jump to the top of the results and the return to
    // the old place can be seen.
    list.set_scroll(25.0);
    const std::int32_t bar = list.bar_width();
    ASSERT_GT(bar, 0);
    EXPECT_TRUE(form().on_char(u"z"));
    EXPECT_THAT(shown_names(search, false), ElementsAre("Anna", "\xC3\x89mile", "Zoe"))
        << "a company, a last name and a first name start with z";
    // Case does not count for the search, though the field keeps what was typed, "zO". Anna drops
    // out because Zeta does not start with zo, while Zola and Zoe do.
    EXPECT_TRUE(form().on_char(u"O"));
    EXPECT_THAT(shown_names(search, false), ElementsAre("\xC3\x89mile", "Zoe"));
    EXPECT_EQ(list.item_count(), 2);
    EXPECT_EQ(list.get_scroll(), 0.0) << "results start at the top";
    EXPECT_EQ(list.bar_width(), 0) << "no letter bar over results";
    EXPECT_EQ(utf8(form().search_row().field().text()), "zO");
    EXPECT_FALSE(form().search_row().hint().visible_flag());
    EXPECT_TRUE(form().search_row().clear_button().visible_flag());
    EXPECT_THAT(shown_names(search, true), ElementsAre("Zoe")) << "the favorites follow it";
    EXPECT_EQ(form().recent_list().item_count(), 0) << "and so do the calls";

    EXPECT_TRUE(form().key_down(KeyCode::Esc));
    EXPECT_FALSE(search.is_active());
    EXPECT_EQ(list.item_count(), 4);
    EXPECT_EQ(list.get_scroll(), 25.0) << "the list is back where it was";
    EXPECT_EQ(list.bar_width(), bar);
    EXPECT_TRUE(form().search_row().hint().visible_flag());
    EXPECT_FALSE(form().search_row().clear_button().visible_flag());
    EXPECT_EQ(form().favorites_list().item_count(), 2);
    EXPECT_EQ(form().recent_list().item_count(), 3);
}

TEST_F(MainFormTest, ANumberFragmentFindsTheContactAndItsCalls) {
    // The digits are found in the middle of 0171 1234567, so the fragment need not start where the
    // number starts.
    form().on_char(u"171 1234");
    const ContactSearch& search = form().search_row().search();
    EXPECT_THAT(shown_names(search, false), ElementsAre("Anna"));
    ASSERT_EQ(search.recent_calls().size(), 1u);
    EXPECT_EQ(search.recent_calls().front()->contact->contact.first_name, u"Anna");
    // Ends the first query; otherwise the next text would be added to it.
    form().key_down(KeyCode::Esc);
    form().on_char(u"carol");
    ASSERT_EQ(search.recent_calls().size(), 1u) << "a caller the call log alone names";
    EXPECT_EQ(search.recent_calls().front()->record.number, u"+49 30 555");
}

TEST_F(MainFormTest, AQueryWithoutResultsSaysSoUntilBackspaceFindsAgain) {
    SearchRow& row = form().search_row();
    EXPECT_FALSE(row.no_results().visible_flag());
    // Nothing starts with adx. One character less leaves ad, which finds Bob through his last
    // name, Adams.
    form().on_char(u"adx");
    EXPECT_EQ(form().alphabet_list().item_count(), 0);
    EXPECT_TRUE(row.no_results().visible_flag());
    EXPECT_TRUE(form().key_down(KeyCode::Backspace));
    EXPECT_THAT(shown_names(row.search(), false), ElementsAre("Bob"));
    EXPECT_FALSE(row.no_results().visible_flag());
    form().key_down(KeyCode::Backspace);
    form().key_down(KeyCode::Backspace);
    EXPECT_FALSE(row.search().is_active()) << "the last character gone, the search ends";
    // With no query the key comes back unhandled.
    EXPECT_FALSE(form().key_down(KeyCode::Backspace)) << "nothing left to take away";
}

TEST_F(MainFormTest, AContactThatArrivesDuringASearchWithoutResultsTakesTheLineAway) {
    form().on_char(u"dora");
    EXPECT_TRUE(form().search_row().no_results().visible_flag());
    Contact dora;
    dora.id = 9001;
    dora.first_name = u"Dora";
    // The query stays as it is. The document's report alone makes the search look again and takes
    // the result from none to one.
    document().on_contact_added(document().store(), dora);
    EXPECT_EQ(form().alphabet_list().item_count(), 1);
    EXPECT_FALSE(form().search_row().no_results().visible_flag());
}

// Digits alone dial, as the keypad's do: names by their keys' letters, numbers by digits.
TEST_F(MainFormTest, DigitsAloneFindNamesByTheirKeysAndNumbersByTheirDigits) {
    form().on_char(u"262");
    EXPECT_THAT(shown_names(form().search_row().search(), false), ElementsAre("Bob"))
        << "2-6-2 spells Bob";
    form().key_down(KeyCode::Esc);
    // A space between digits still leaves a number: 0171 12 is the start of Anna's 0171 1234567.
    form().on_char(u"0171 12");
    EXPECT_THAT(shown_names(form().search_row().search(), false), ElementsAre("Anna"));
}

TEST_F(MainFormTest, CtrlFOpensTheSearchFieldsKeyboardOnTheContactsTabOnly) {
    // Whether Ctrl is held is noted outside the form, so the test has to set it and also release
    // it; otherwise later tests would run with the key held.
    note_key(KeyCode::Ctrl, true);
    tap_button(1);
    // The key counts as handled on the favorites tab too, although no keyboard opens there.
    EXPECT_TRUE(form().key_down(KeyCode::F));
    EXPECT_EQ(m_stack.top_form(), &form());
    tap_button(0);
    EXPECT_TRUE(form().key_down(KeyCode::F));
    note_key(KeyCode::Ctrl, false);
    EXPECT_EQ(m_stack.top_form(), &form().search_row().field().keyboard());
}

// The keyboard's every key searches, and the lists stay shown behind it; Done keeps the query,
// Cancel brings back the whole list where it was.
TEST_F(MainFormTest, EachKeyOnTheFieldsKeyboardSearchesAtOnce) {
    SearchRow& row = form().search_row();
    AlphabetList& list = form().alphabet_list();
    list.set_scroll(25.0);
    // A click on the hint opens the field's keyboard, which becomes the top form.
    form().on_control_click(row.hint(), ClickEvent{});
    KeyboardForm& keyboard = row.field().keyboard();
    ASSERT_EQ(m_stack.top_form(), &keyboard);
    EXPECT_TRUE(form().is_visible()) << "drawn live behind the keys";
    keyboard.on_char(u"z");
    EXPECT_THAT(shown_names(row.search(), false), ElementsAre("Anna", "\xC3\x89mile", "Zoe"));
    EXPECT_EQ(list.item_count(), 3);
    EXPECT_EQ(list.bar_width(), 0);
    // Two characters in one call make the query "zol", which just Zola matches. Taking the l away
    // brings Zoe back.
    keyboard.on_char(u"ol");
    EXPECT_THAT(shown_names(row.search(), false), ElementsAre("\xC3\x89mile"));
    EXPECT_EQ(list.item_count(), 1);
    EXPECT_TRUE(keyboard.key_down(KeyCode::Backspace));
    EXPECT_EQ(list.item_count(), 2);
    EXPECT_EQ(row.search().text(), u"zo");
    EXPECT_TRUE(keyboard.key_down(KeyCode::Left)) << "the cursor moves, the query stays";
    EXPECT_EQ(list.item_count(), 2);
    // Esc cancels: it closes the keyboard and also ends the search that the earlier keys had
    // already started.
    EXPECT_TRUE(keyboard.key_down(KeyCode::Esc));
    EXPECT_EQ(m_stack.top_form(), &form());
    EXPECT_FALSE(row.search().is_active());
    EXPECT_EQ(list.item_count(), 4);
    EXPECT_EQ(list.get_scroll(), 25.0) << "the list is back where it was";
    EXPECT_GT(list.bar_width(), 0);

    // The cancelled text is gone, so typing starts from an empty query and "ad" stands alone.
    form().on_control_click(row.hint(), ClickEvent{});
    keyboard.on_char(u"ad");
    EXPECT_THAT(shown_names(row.search(), false), ElementsAre("Bob"));
    // Enter accepts: the keyboard closes while the query, the field's text and the results stay.
    EXPECT_TRUE(keyboard.key_down(KeyCode::Enter));
    EXPECT_EQ(m_stack.top_form(), &form());
    EXPECT_EQ(row.search().text(), u"ad");
    EXPECT_EQ(row.field().text(), u"ad");
    EXPECT_THAT(shown_names(row.search(), false), ElementsAre("Bob"));
}

TEST_F(MainFormTest, ARowOfTheResultsOpensTheContactItShows) {
    form().on_char(u"zo");
    form().on_item_activated(form().alphabet_list(), ItemEvent{-1, 1, {100, 20}});
    EXPECT_EQ(opened(), id_of(u"Zoe"));
}

TEST_F(MainFormTest, TheFieldsTextBecomesTheQueryAndTheClearButtonEndsIt) {
    SearchRow& row = form().search_row();
    row.field().set_text(u"adams");
    // Tells the form that editing ended, at which point it takes the field's text as the query.
    form().on_edit_accepted(row.field());
    EXPECT_THAT(shown_names(row.search(), false), ElementsAre("Bob"));
    EXPECT_EQ(form().alphabet_list().bar_width(), 0);
    form().on_control_click(row.clear_button(), ClickEvent{});
    EXPECT_FALSE(row.search().is_active());
    EXPECT_EQ(form().alphabet_list().item_count(), 4);
    EXPECT_GT(form().alphabet_list().bar_width(), 0);
}

TEST_F(MainFormTest, BackspaceTakesACharacterOutsideTheBasicPlaneAwayWhole) {
    // In UTF-16 this character is a pair of two units. Removing a single unit would leave half a
    // character in the query.
    form().on_char(u"a\U0001F600");
    form().key_down(KeyCode::Backspace);
    EXPECT_EQ(form().search_row().search().text(), u"a");
}

TEST_F(MainFormTest, TypingStartsNoSearchOnAnotherTabOrWithASpace) {
    // A space as the first character does not begin a search. The second half of the test shows
    // that a letter does not either while the favorites are shown.
    form().on_char(u" ");
    EXPECT_FALSE(form().search_row().search().is_active());
    tap_button(1);
    form().on_char(u"z");
    EXPECT_FALSE(form().search_row().search().is_active());
}

TEST_F(MainFormTest, AContactThatChangesIsFoundOrLostAtOnce) {
    form().on_char(u"zo");
    ASSERT_EQ(form().alphabet_list().item_count(), 2);
    // A copy, since the document replaces its own entry when it is told of the change. Bob then
    // matches zo through Zorro and comes first, because the results keep the order by first name.
    Contact bob = document().find_entry(id_of(u"Bob"))->contact;
    bob.company = u"Zorro";
    document().on_contact_added(document().store(), bob);
    EXPECT_THAT(shown_names(form().search_row().search(), false),
                ElementsAre("Bob", "\xC3\x89mile", "Zoe"));
    document().on_contact_removed(document().store(), id_of(u"Zoe"));
    EXPECT_THAT(shown_names(form().search_row().search(), false),
                ElementsAre("Bob", "\xC3\x89mile"));
}

TEST_F(MainFormTest, ExitLeavesTheStackAndQuitsAfterTheAnimation) {
    // Opened first, so the check at the end shows that the command closes the menu.
    open_menu();
    form().on_menu_command(u"Exit");
    EXPECT_THAT(m_stack.forms, IsEmpty());
    EXPECT_EQ(m_window.quits, 1);
    EXPECT_EQ(m_window.minimized, 0);
    EXPECT_FALSE(form().menu_button().is_checked());
}

TEST_F(MainFormTest, ExportAllWritesEveryCardToTheDownloadFolder) {
    // Nothing has created this folder, so the export has to do it before it can write.
    m_environment.set("XDG_DOWNLOAD_DIR", (m_folder / "Downloads").string());
    form().on_menu_command(u"ExportAll");
    const std::string text = testing::read_bytes(m_folder / "Downloads" / "contacts.vcf");
    std::size_t cards = 0;
    // Counts the cards by their opening lines; each search starts one character after the last
    // find, so it moves on.
    for (std::size_t at = text.find("BEGIN:VCARD"); at != std::string::npos;
         at = text.find("BEGIN:VCARD", at + 1)) {
        ++cards;
    }
    EXPECT_EQ(cards, m_document->all().size());
    // Guards the comparison above, which would also hold for an empty file and an empty document.
    EXPECT_GT(cards, 0u);
}

TEST_F(MainFormTest, ExportAllSaysWhereTheFileWentOrThatItFailed) {
    m_environment.set("XDG_DOWNLOAD_DIR", (m_folder / "Downloads").string());
    EXPECT_EQ(notice(), u"");
    form().on_menu_command(u"ExportAll");
    // The notice names the folder and the file, not the full path.
    EXPECT_EQ(notice(), m_skin.translate(u"ContactsExported") + u" Downloads/contacts.vcf");

    // A plain file at the folder's path makes it impossible to create the folder, so the export
    // fails. The last check shows that the file is left as it was.
    testing::write_bytes(m_folder / "taken", "a file where the folder would be");
    m_environment.set("XDG_DOWNLOAD_DIR", (m_folder / "taken").string());
    form().on_menu_command(u"ExportAll");
    EXPECT_EQ(notice(), m_skin.translate(u"ExportFailed"));
    EXPECT_EQ(testing::read_bytes(m_folder / "taken"), "a file where the folder would be");
}

TEST_F(MainFormTest, ImportedFilesAddTheirCardsAndTellHowManyCameAndWereThere) {
    testing::write_bytes(m_folder / "new.vcf",
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:new\r\nFN:New One\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bob\r\nFN:Bob Again\r\nEND:VCARD\r\n");
    testing::write_bytes(m_folder / "zoe.vcf",
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:zoe\r\nFN:Zoe\r\nEND:VCARD\r\n");
    // Three cards in two files: the UID new is unknown, while bob and zoe are UIDs the fixture's
    // cards already have. That gives 1 added and 2 skipped, in one notice for both files.
    form().import_files({(m_folder / "new.vcf").u16string(), (m_folder / "zoe.vcf").u16string()});
    EXPECT_EQ(notice(), m_skin.translate(u"CardsAdded") + u" 1, " +
                            m_skin.translate(u"CardsSkipped") + u" 2");
    // The stored file holds the new card alone, without the one that followed it in the imported
    // file.
    EXPECT_EQ(testing::read_bytes(m_folder / "contacts" / "new.vcf"),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:new\r\nFN:New One\r\nEND:VCARD\r\n");
}

TEST_F(MainFormTest, ADialFromTheRecentCallsWithoutAnOpenerSaysSo) {
    // Set after the form and the document were built, so the opener must be looked up at the time
    // of the call.
    m_environment.set("PELICARDIA_OPENER", (m_folder / "missing").string());
    tap_button(2);
    tap({150, 60});
    EXPECT_EQ(notice(), m_skin.translate(u"ActionFailed"));
}

// There the card tells it.
TEST_F(MainFormTest, AnActionThatFailsUnderTheCardLeavesTheMainFormQuiet) {
    m_environment.set("PELICARDIA_OPENER", (m_folder / "missing").string());
    form().on_item_activated(form().alphabet_list(), ItemEvent{-1, 0, {100, 20}});
    // The card has to be on top before the call fails, as this decides which form shows the
    // notice.
    ASSERT_NE(opened(), 0);
    EXPECT_FALSE(document().make_call(u"555"));
    m_stack.remove_form(form().contact_form());
    EXPECT_EQ(notice(), u"");
}

TEST_F(MainFormTest, MinimizeKeepsTheFormOnTheStack) {
    open_menu();
    // The window is asked to minimize, but the form stays on the stack, ready for the window's
    // return. Exit removes it.
    form().on_menu_command(u"Minimize");
    EXPECT_EQ(m_window.minimized, 1);
    EXPECT_EQ(m_window.quits, 0);
    EXPECT_EQ(m_stack.top_form(), &form());
    EXPECT_FALSE(form().menu_button().is_checked());
}

TEST_F(MainFormTest, ExitWithoutAProgramWindowEndsTheProgram) {
    // In this style the test program is started again for the child process, because a plain fork
    // is unreliable once other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    install_program_window(nullptr);
    // The command runs in the child, which has to end with code 70 and print this message. The
    // test's own process goes on unharmed.
    EXPECT_EXIT(form().on_menu_command(u"Exit"), ::testing::ExitedWithCode(70),
                "Gluck: no program window is installed @ program_window");
}

// Each language command changes the tab texts and the menu at once.
TEST_F(MainFormTest, ChoosingALanguageChangesEveryText) {
    // Stands in for whoever reloads the forms that use a skin. There is one form here, so it
    // reloads that one and does not look at which skin is meant.
    struct Reloader final : SkinReloader {
        explicit Reloader(Container& form) : m_form(&form) {}
        void reload_forms_using(const Skin&) override { m_form->reload_skin(); }
        Container* m_form;
    } reloader(form());
    m_skin.set_reloader(&reloader);

    open_menu();
    form().on_menu_command(language(u"German.lng"));
    EXPECT_EQ(utf8(form().alphabet_tab().text()), "Alle");
    EXPECT_EQ(utf8(form().recent_tab().text()), "Anrufe");
    open_menu();
    // The ids stay the same in each language, which keeps the commands working; just the texts
    // change.
    EXPECT_THAT(menu(), ::testing::Contains("Exit"));
    // Index 4 is Minimize, after NewContact, ExportAll, Sort and Language.
    EXPECT_EQ(utf8(form().menu_panel().root_item().items()[4].text()), "Verkleinern");

    form().on_menu_command(language(u"Russian.lng"));
    EXPECT_EQ(utf8(form().alphabet_tab().text()), "\xD0\x92\xD1\x81\xD0\xB5");
    EXPECT_EQ(utf8(form().recent_tab().text()), "Recent");
    // The skin belongs to the fixture and outlives the local reloader, so the pointer is taken
    // back before the test ends.
    m_skin.set_reloader(nullptr);
}

} // namespace
} // namespace pelicardia
