// The real program on evolution-data-server's default address book, which the test fills and
// changes through libebook as the desktop's other programs do.

#include "e2e/scripted_run.h"

#include "eds/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia::testing {
namespace {

// Drives the program as a child process against an address book and judges it from outside. SetUp
// fills the book with three contacts; most tests then build a Script, hand it to start_on_book and
// expect exit code 0. Where a test must act in the middle of a run, the script takes a shot, which
// the test awaits with reached, and then holds until the test creates a named file in m_folder.
// Shots, the log and the book itself are read once the program has ended.
class EdsRun : public ScriptedRun {
protected:
    void SetUp() override {
        ScriptedRun::SetUp();
        write_bytes(settings_file(), "Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\ZARN]\n"
                                     "\"Log\"=dword:00000001\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\n"
                                     "\"Sorting\"=dword:00000000\n");
        // First and last names rise together (Anna Aal, Berta Berg, Carl Cole), so the rows are 0,
        // 1 and 2 whichever of the two the list sorts by. Anna alone has a number and a note,
        // which an edit of her name must leave untouched.
        m_anna =
            m_book.add(card("Anna Aal", "TEL;TYPE=CELL:+49 171 1234567\r\nNOTE:met in May\r\n"));
        m_berta = m_book.add(card("Berta Berg"));
        m_carl = m_book.add(card("Carl Cole"));
    }

    // The program on the address book instead of the demo folder; an empty store leaves the
    // choice to the program.
    std::unique_ptr<ChildProcess> start_on_book(const Script& script,
                                                const std::string& store = "eds:",
                                                std::vector<std::string> variables = {}) const {
        // The file name is fixed, so a second start in the same test overwrites the first script;
        // the first run has to be over by then.
        const std::filesystem::path file = m_folder / "script.txt";
        write_bytes(file, script.str());
        variables.push_back("PELICARDIA_CONTACTS=" + store);
        for (const std::string& variable : environment()) {
            variables.push_back(variable);
        }
        variables.push_back("PELICARDIA_SCRIPT=" + file.string());
        return std::make_unique<ChildProcess>(PELICARDIA_EXE, std::vector<std::string>{},
                                              variables);
    }

    Rect contact_list() const {
        return default_skin().rect(u"MainForm", {u"panelAlphabet", u"list"});
    }
    // Counts from the top of an unscrolled list. With a list top of 100 and rows 40 high, row 1 is
    // tapped at 100 + 40 + 20 = 160.
    Point contact_row(std::int32_t i) const {
        const Rect list = contact_list();
        const std::int32_t height =
            default_skin().skin().get_scaled_int(u"AlphabetPanel", u"list", u"ItemHeight", 0);
        return {(list.left + list.right) / 2, list.top + i * height + height / 2};
    }
    Rect contact_row_rect(std::int32_t i) const {
        const Rect list = contact_list();
        const std::int32_t height =
            default_skin().skin().get_scaled_int(u"AlphabetPanel", u"list", u"ItemHeight", 0);
        return {list.left, list.top + i * height, list.right, list.top + (i + 1) * height};
    }
    Point card_control(std::u16string_view name) const { return centre_of(u"ContactForm", {name}); }

    // Opens the first contact and renames her with the physical keyboard.
    void rename_first(Script& script, const std::string& name) const {
        // These calls only append to the script. A second's wait follows each tap so that what it
        // opens is there for the next one.
        script.tap(contact_row(0)).wait(1.0);
        script.tap(card_control(u"chkEdit")).wait(1.0);
        script.tap(card_control(u"btnFirst")).wait(1.0);
        // Four presses for the four letters of Anna; a longer first name would leave its beginning
        // in front of the new text.
        for (int i = 0; i < 4; ++i) {
            script.key("Backspace");
        }
        script.text(name).key("Enter");
    }

    // Waits for the run's shot, which tells that the program got that far.
    bool reached(const std::string& name) const {
        // Tells that the file exists, not that it is complete, so the tests read shots after the
        // program has ended.
        return eventually([&] { return std::filesystem::exists(shot(name)); });
    }

    static int occurrences(const std::string& text, const std::string& part) {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    // Connected while the fixture is constructed, before SetUp adds to it. After kill_service its
    // client belongs to a dead process, so a test that needs the book again opens a new Book.
    Book m_book;
    std::string m_anna;
    std::string m_berta;
    std::string m_carl;
};

TEST_F(EdsRun, AnEditIsWrittenToTheBookWithOnlyTheNamePropertiesChanged) {
    // Taken before the program starts, as the reference for changed_lines. That compares by
    // position; if the edit added or dropped a line it would return the whole card and the
    // comparison below would fail.
    const std::vector<std::string> before = m_book.lines(m_anna);
    Script script;
    script.wait(1.0);
    rename_first(script, "Anke");
    script.wait(1.0);
    ASSERT_EQ(start_on_book(script.quit())->wait(std::chrono::seconds(90)), 0);

    const std::vector<std::string> changed = changed_lines(before, m_book.lines(m_anna));
    EXPECT_EQ(changed, (std::vector<std::string>{"FN:Anke Aal\r\n", "N:Aal;Anke;;;\r\n"}));
}

TEST_F(EdsRun, AChangeAndARemovalElsewhereArriveAsOneNoticeEach) {
    Script script;
    // The hold keeps the program running with its list loaded while the test changes the book.
    // Creating the file go too early could put the second shot before the notices.
    script.wait(1.0).shot(shot("loaded")).hold(m_folder / "go").wait(1.0).shot(shot("after"));
    const std::unique_ptr<ChildProcess> program = start_on_book(script.quit());
    ASSERT_TRUE(reached("loaded"));
    m_book.set(m_anna, E_CONTACT_NOTE, "met at the fair");
    m_book.remove(m_berta);
    // The view's notices reach the program within far less.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    write_bytes(m_folder / "go", "");
    ASSERT_EQ(program->wait(std::chrono::seconds(90)), 0);

    const std::string log = log_text();
    EXPECT_EQ(occurrences(log, "Document::on_contact_changed()"), 1) << log;
    EXPECT_EQ(occurrences(log, "Document::on_contact_removed()"), 1) << log;
    const auto loaded = read_shot("loaded");
    const auto after = read_shot("after");
    ASSERT_TRUE(loaded && after);
    EXPECT_GT(pixels_changed(*loaded, *after, contact_list()), 0) << "Berta's row is gone";
}

TEST_F(EdsRun, TheServiceStoppedWhileRunningGivesTheNoticeAndNoCrash) {
    Script script;
    script.wait(1.0).shot(shot("loaded")).hold(m_folder / "go");
    // The edit comes after the hold, so the service is already dead when the program tries to
    // save.
    rename_first(script, "Anke");
    // The first shot falls half a second after Enter, the second five seconds later: the notice
    // must be up by the one and gone by the other.
    script.wait(0.5).shot(shot("notice")).wait(5.0).shot(shot("notice gone"));
    const std::unique_ptr<ChildProcess> program = start_on_book(script.quit());
    ASSERT_TRUE(reached("loaded"));
    ASSERT_TRUE(kill_service());
    write_bytes(m_folder / "go", "");
    ASSERT_EQ(program->wait(std::chrono::seconds(90)), 0);

    const auto notice = read_shot("notice");
    const auto gone = read_shot("notice gone");
    ASSERT_TRUE(notice && gone);
    EXPECT_GT(pixels_changed(*notice, *gone, default_skin().rect(u"ContactForm", {u"lblNotice"})),
              0)
        << "the card tells for a while that the edit is not saved";
    EXPECT_NE(log_text().find("EDS: contact"), std::string::npos) << log_text();
    // A new client starts the service again, and reading through it shows what the book stores,
    // not what the program displays.
    const Book restarted;
    const std::vector<std::string> lines = restarted.lines(m_anna);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "FN:Anna Aal\r\n"), lines.end())
        << "the book is as it was";
}

TEST_F(EdsRun, TheServiceGoneWhileNothingIsEditedAddsALastRowAndKeepsTheContacts) {
    Script script;
    script.wait(1.0).shot(shot("loaded")).hold(m_folder / "go");
    script.wait(2.0).shot(shot("gone"));
    const std::unique_ptr<ChildProcess> program = start_on_book(script.quit());
    ASSERT_TRUE(reached("loaded"));
    ASSERT_TRUE(kill_service());
    write_bytes(m_folder / "go", "");
    ASSERT_EQ(program->wait(std::chrono::seconds(90)), 0);

    const auto loaded = read_shot("loaded");
    const auto gone = read_shot("gone");
    ASSERT_TRUE(loaded && gone);
    // The three contacts keep rows 0 to 2 to the pixel, so the added row can be neither above nor
    // among them.
    for (std::int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(pixels_changed(*loaded, *gone, contact_row_rect(row)), 0) << "row " << row;
    }
    EXPECT_GT(pixels_changed(*loaded, *gone, contact_row_rect(3)), 0) << "the row that tells";
    EXPECT_NE(log_text().find("EDS: the address book service is gone"), std::string::npos);
}

TEST_F(EdsRun, TheRowGoesWhenTheServiceIsBack) {
    Script script;
    script.wait(1.0).shot(shot("loaded")).hold(m_folder / "go");
    script.wait(2.0).shot(shot("gone")).hold(m_folder / "back");
    script.wait(4.0).shot(shot("back"));
    const std::unique_ptr<ChildProcess> program = start_on_book(script.quit());
    ASSERT_TRUE(reached("loaded"));
    ASSERT_TRUE(kill_service());
    write_bytes(m_folder / "go", "");
    // The row must be on a shot before the service returns; otherwise the program could recover
    // first and the shot would miss it.
    ASSERT_TRUE(reached("gone"));
    const Book restarted; // starts the service again
    write_bytes(m_folder / "back", "");
    ASSERT_EQ(program->wait(std::chrono::seconds(90)), 0);

    const auto loaded = read_shot("loaded");
    const auto gone = read_shot("gone");
    const auto back = read_shot("back");
    ASSERT_TRUE(loaded && gone && back);
    EXPECT_GT(pixels_changed(*loaded, *gone, contact_row_rect(3)), 0);
    EXPECT_EQ(pixels_changed(*loaded, *back, contact_list()), 0) << "the list is as it was";
    EXPECT_NE(log_text().find("EDS: the address book service is back"), std::string::npos);
}

// Without a bus the service cannot answer; the list says so where an empty book shows nothing.
TEST_F(EdsRun, AServiceThatDoesNotAnswerAtStartGivesTheRow) {
    Script script;
    script.wait(1.0).shot(shot("unreachable"));
    // The bus address names a path in the test's folder where nothing listens. It is set for the
    // child alone, so m_book still reaches the service.
    ASSERT_EQ(start_on_book(
                  script.quit(),
                  "eds:", {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (m_folder / "no-bus").string()})
                  ->wait(std::chrono::seconds(90)),
              0);
    // With the book emptied, the second run gives a list without contacts, and what differs from
    // the first is the row that tells.
    for (const std::string& uid : {m_anna, m_berta, m_carl}) {
        m_book.remove(uid);
    }
    Script empty;
    empty.wait(1.0).shot(shot("empty"));
    ASSERT_EQ(start_on_book(empty.quit())->wait(std::chrono::seconds(90)), 0);

    const auto unreachable = read_shot("unreachable");
    const auto answered = read_shot("empty");
    ASSERT_TRUE(unreachable && answered);
    EXPECT_GT(pixels_changed(*unreachable, *answered, contact_row_rect(0)), 0);
    EXPECT_EQ(pixels_changed(*unreachable, *answered, contact_row_rect(1)), 0);
}

TEST_F(EdsRun, WithoutAChosenStoreTheProgramTakesTheDefaultAddressBook) {
    Script script;
    script.wait(1.0);
    ASSERT_EQ(start_on_book(script.quit(), "")->wait(std::chrono::seconds(90)), 0);
    const std::string log = log_text();
    EXPECT_NE(log.find("Total contact count = 3\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Total contact count = 4\n"), std::string::npos) << "not the demo folder";
}

// The thread that follows the book sleeps in GLib's poll: nothing wakes the program's loop.
TEST_F(EdsRun, AFollowedBookPresentsNoFramesWhileNothingChanges) {
    const std::filesystem::path settled = m_folder / "settled.count";
    const std::filesystem::path waited = m_folder / "waited.count";
    Script script;
    // The counts are taken after about 3 s and 13 s: the first wait lets the start settle, the ten
    // seconds after it must add no frame.
    script.wait(3.0).line("frames " + settled.string());
    script.wait(10.0).line("frames " + waited.string());
    ASSERT_EQ(start_on_book(script.quit())->wait(std::chrono::seconds(90)), 0);
    const std::string before = file_text(settled);
    ASSERT_FALSE(before.empty());
    // Two counts of zero would satisfy the comparison below without proving anything. Empty text
    // is ruled out first because std::stoi throws on it.
    EXPECT_GT(std::stoi(before), 0);
    EXPECT_EQ(file_text(waited), before);
}

TEST_F(EdsRun, ListBooksPrintsTheDefaultAddressBook) {
    FILE* output = ::popen(PELICARDIA_EXE " --list-books", "r");
    ASSERT_NE(output, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, output)) {
        text += buffer;
    }
    // The status is 0 when the program ended normally with exit code 0. Reading to the end first
    // keeps the pipe open until the program has written everything.
    EXPECT_EQ(::pclose(output), 0);
    EXPECT_NE(text.find("system-address-book\t*\t"), std::string::npos) << text;
}

} // namespace
} // namespace pelicardia::testing
