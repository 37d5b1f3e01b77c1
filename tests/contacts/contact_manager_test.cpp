/*
 * Runs ContactManager on real folders of vCard files, from loading and saving to the watch on the
 * folder and the exchange with khard and vdirsyncer. A test writes cards, loads the store, and
 * reads the outcome from the RecordingListener and the files' bytes. Tests of notices call follow
 * first, which attaches a window, because changes come through its message queue and reach the
 * listener only in deliver_notices. The listener keeps contacts as they were announced, so a test
 * reloads a card to see its present state. Derived fixtures add conflicts, failed and killed
 * saves, and a replaced folder.
 */
#include "contacts/services/contact_manager.h"
#include "contacts/services/phone_service.h"

#include "contacts/contact.h"
#include "contacts/services/photo_decoder.h"
#include "contacts/services/vcard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/temporary_folder.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

// A slice that no delivery outlasts.
constexpr std::uint32_t every_notice = std::numeric_limits<std::uint32_t>::max();

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// What the listener heard, one text per call: "added 3 Anna Berg", "progress 0/2", "changed 3".
class RecordingListener final : public ContactListener {
public:
    void on_contact_added(ContactManager&, const Contact& contact) override {
        calls.push_back("added " + std::to_string(contact.id) + " " +
                        platform::utf16_to_utf8(contact.first_name + u" " + contact.last_name));
        // A copy from the moment of the announcement. Later changes and removals do not touch it,
        // which is why tests can still look up the id of a contact they renamed.
        contacts.push_back(contact);
    }
    void on_progress(ContactManager&, int index, int count) override {
        calls.push_back("progress " + std::to_string(index) + "/" + std::to_string(count));
    }
    void on_contact_changed(ContactManager&, ContactId id) override {
        calls.push_back("changed " + std::to_string(id));
        // Runs inside the delivery of a notice, so a test can let time pass while the listener is
        // at work. It is empty unless a test sets it.
        if (while_changing) {
            while_changing();
        }
    }
    void on_contact_removed(ContactManager&, ContactId id) override {
        calls.push_back("removed " + std::to_string(id));
    }

    std::vector<std::string> calls;
    std::vector<Contact> contacts;
    std::function<void()> while_changing;
};

// Splits the name at its first space: "Ada Ash" gives "N:Ash;Ada;;;". A name without a space is
// all first name. An empty uid leaves the UID line out, and extra has to bring its own line ends,
// as END follows it directly.
std::string card(const std::string& uid, const std::string& name, const std::string& extra = {}) {
    const std::size_t space = name.find(' ');
    const std::string first = name.substr(0, space);
    const std::string last = space == std::string::npos ? "" : name.substr(space + 1);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + (uid.empty() ? "" : "UID:" + uid + "\r\n") +
           "FN:" + name + "\r\nN:" + last + ";" + first + ";;;\r\n" + extra + "END:VCARD\r\n";
}

// An export of a phone: cards without UIDs, junk between them, one with a UID.
const std::string export_first = card("", "Ada Ash", "TEL;TYPE=CELL:0171 1\r\n");
const std::string export_second = card("", "Bob Birch", "TEL;TYPE=CELL:0171 2\r\n");
const std::string export_third = card("uid-cid", "Cid Cole", "TEL;TYPE=CELL:0171 3\r\n");
// The blank lines after the first and the last card belong to no card. They show which bytes
// around a card a deletion takes along.
const std::string exported = export_first + "\r\n" + export_second + export_third + "\r\n";

// A saved card's bytes without the REV line the save set, which holds the time of the save.
std::string saved_bytes(const fs::path& path) {
    std::string text = read_bytes(path);
    const std::size_t at = text.find("\nREV:");
    EXPECT_NE(at, std::string::npos) << "a save sets REV";
    if (at != std::string::npos) {
        const std::size_t end = text.find('\n', at + 1);
        // Takes the line together with the line end before it and leaves the one after it. In
        // "A\r\nREV:1\r\nB" the break is at 2 and the next at 9, so seven characters go from
        // position 1 and "A\r\nB" is left. With bare line feeds the erasure starts at the break
        // itself.
        text.erase(text[at - 1] == '\r' ? at - 1 : at, end - at);
    }
    return text;
}

// The store's own messages are what the tests look at, so this window adds no handling of its own.
std::intptr_t plain_window(platform::WindowHandle window, std::uint32_t message,
                           std::uintptr_t wparam, std::intptr_t lparam) {
    return platform::default_window_procedure(window, message, wparam, lparam);
}

// Owns the card folder, the listener and the store that a test works with. A test may load several
// times: each load makes a new store on the same folder, which stands for a restart of the
// program.
class ContactManagerTest : public ::testing::Test {
protected:
    ContactManagerTest() { fs::create_directories(m_cards); }
    ~ContactManagerTest() override {
        // The store goes first because it may be attached to a window that the next line takes
        // away. The resets keep windows and messages from reaching the next test.
        m_store.reset();
        platform::reset_windows();
        platform::reset_message_queue();
    }

public:
    // These helpers are public because the suite of conflicts names write_card and replace_card by
    // member pointer from outside the class.
    fs::path card_path(const std::string& name) const { return m_cards / name; }
    void write_card(const std::string& name, const std::string& text) const {
        write_bytes(card_path(name), text);
    }
    // As sync tools write: a temporary file renamed over the card.
    void replace_card(const std::string& name, const std::string& text) const {
        // The temporary name starts with a dot, which keeps the store from taking it for a card,
        // and lies in the same folder, so that the rename replaces the card in one step.
        write_bytes(m_cards / ".sync-temporary", text);
        fs::rename(m_cards / ".sync-temporary", card_path(name));
    }

protected:
    ContactManager& open_store() {
        // The old store ends before the new one is made, so there are not two on one folder.
        // Clearing the listener leaves it with the new store's contacts alone.
        m_store.reset();
        m_listener.calls.clear();
        m_listener.contacts.clear();
        m_store = std::make_unique<ContactManager>(m_listener, m_cards.u16string());
        return *m_store;
    }
    ContactManager& load_store() {
        open_store().load_contacts();
        return *m_store;
    }
    Contact contact_named(const std::string& name) {
        // Gives the first match in the order of announcement, with the details it had then. After
        // a failed search the empty contact lets the test run on to its next check.
        for (const Contact& contact : m_listener.contacts) {
            if (platform::utf16_to_utf8(contact.first_name + u" " + contact.last_name) == name) {
                return contact;
            }
        }
        ADD_FAILURE() << "no contact " << name;
        return {};
    }
    ContactId id_of(const std::string& name) { return contact_named(name).id; }

    // Loads and follows the folder through a window, as the program does after startup.
    void follow() {
        // The order is that of the program: load, then attach the window.
        load_store();
        platform::register_class({u"ContactsTest", plain_window});
        m_window = platform::create_window(u"ContactsTest", u"main", 0, 0, 0, 1, 1);
        ASSERT_TRUE(m_store->attach_window(m_window));
        // Drops the calls of the load, so that the first entry a test sees is a notice. The
        // contacts stay, as id_of needs them.
        m_listener.calls.clear();
    }
    void pump() {
        platform::Message message;
        while (platform::peek_message(message)) {
            platform::dispatch_message(message);
        }
        // The messages dispatched above only queue notices in the store; this hands them on, with
        // a slice long enough for all of them.
        m_store->deliver_notices(every_notice);
    }
    // The notices that a change in the folder gives. A card written afterwards is the next
    // notice, so nothing else came between.
    std::vector<std::string> notices_until_quiet() {
        // Waits for the first notice before the sentinel is written. Otherwise the sentinel might
        // be seen in the same look at the folder as the change under test.
        EXPECT_TRUE(testing::eventually([&] {
            pump();
            return !m_listener.calls.empty();
        }));
        // The number makes a new card of each call, "Sentinel Card1" and then "Sentinel Card2". A
        // card written twice would arrive as a change, and a change carries no name to wait for.
        const std::string sentinel = "Sentinel Card" + std::to_string(++m_sentinels);
        write_card("zz-" + sentinel + ".vcf", card(sentinel, sentinel));
        EXPECT_TRUE(testing::eventually([&] {
            pump();
            return !m_listener.calls.empty() && m_listener.calls.back().ends_with(sentinel);
        }));
        std::vector<std::string> notices = m_listener.calls;
        // The sentinel's own notice is the last one, so taking it off leaves what the test caused.
        notices.pop_back();
        m_listener.calls.clear();
        return notices;
    }

    // Deletes the first card of an export, then the last: only those go, once each, and the
    // card left keeps its id. pause_first is called inside the first deletion's replacement.
    void delete_first_and_last_card_of_an_export(void (*pause_first)(const std::string&)) {
        write_card("export.vcf", exported);
        follow();
        const ContactId ada = id_of("Ada Ash");
        const ContactId bob = id_of("Bob Birch");
        const ContactId cid = id_of("Cid Cole");
        platform::set_replace_pause(pause_first);
        // The result is kept and checked after the hook is cleared, as a failed assertion would
        // return and leave the hook set for later tests.
        const bool deleted = m_store->delete_contact(ada);
        platform::set_replace_pause(nullptr);
        ASSERT_TRUE(deleted);
        EXPECT_EQ(read_bytes(card_path("export.vcf")),
                  "\r\n" + export_second + export_third + "\r\n");
        const std::vector<std::string> notices = notices_until_quiet();
        // Other notices may come along for the cards that moved up in the file, so the check asks
        // for Ada's removal and for no second removal instead of comparing the whole list.
        EXPECT_NE(std::find(notices.begin(), notices.end(), "removed " + std::to_string(ada)),
                  notices.end());
        EXPECT_EQ(
            std::count_if(notices.begin(), notices.end(),
                          [](const std::string& notice) { return notice.starts_with("removed"); }),
            1);
        ASSERT_TRUE(m_store->delete_contact(cid));
        // The blank line that followed Cid goes with the last card, while the one that stood
        // before Bob stays.
        EXPECT_EQ(read_bytes(card_path("export.vcf")), "\r\n" + export_second);
        // Takes up the notices of the second deletion and writes the second of the two sentinels
        // counted below.
        notices_until_quiet();
        load_store();
        EXPECT_EQ(m_listener.contacts.size(), 3u); // Bob and the two sentinel cards
        // Bob has no UID and has moved from second to first place in the file, yet a new store has
        // to give him the id he had.
        EXPECT_EQ(id_of("Bob Birch"), bob);
    }

    testing::TemporaryFolder m_folder;
    // Made from m_folder, so it has to stay below it. In the same way the listener stands before
    // the store, which was given it and is destroyed first.
    const fs::path m_cards = m_folder / "cards";
    RecordingListener m_listener;
    std::unique_ptr<ContactManager> m_store;
    platform::WindowHandle m_window = 0;
    int m_sentinels = 0;
};

// The count of 4 covers the names that end in .vcf in either case, without the hidden file and the
// text file. The file that holds no card is counted but not announced, so the progress goes from
// 1/4 to 3/4.
TEST_F(ContactManagerTest, LoadsTheCardsInFileNameOrderWithProgress) {
    write_card("b.vcf", card("uid-b", "Berta Berg"));
    write_card("a.vcf", card("uid-a", "Anna Aal"));
    write_card("c.vcf", "not a card");
    write_card("d.VCF", card("", "Dora Dorn"));
    write_card(".hidden.vcf", card("uid-h", "Hidden Card"));
    write_card("notes.txt", card("uid-t", "Text File"));
    load_store();
    const std::string a = std::to_string(id_of("Anna Aal"));
    const std::string b = std::to_string(id_of("Berta Berg"));
    const std::string d = std::to_string(id_of("Dora Dorn"));
    EXPECT_EQ(m_listener.calls,
              (std::vector<std::string>{"added " + a + " Anna Aal", "progress 0/4",
                                        "added " + b + " Berta Berg", "progress 1/4",
                                        "added " + d + " Dora Dorn", "progress 3/4"}));
}

TEST_F(ContactManagerTest, AnEmptyFolderLogsACountOfZeroAndCallsNoListener) {
    testing::LogCapture log;
    load_store();
    EXPECT_TRUE(m_listener.calls.empty());
    EXPECT_EQ(log.text(), "ContactManagerImpl2::load_contacts() - start\n"
                          "ContactManagerImpl2::load_contacts() - 1\n"
                          "ContactManagerImpl2::load_contacts() - 2\n"
                          "ContactManagerImpl2::load_contacts() - 3 contacts count =0\n");
}

TEST_F(ContactManagerTest, AFolderThatCannotBeReadLogsAnError) {
    // A plain file under the folder's name makes the listing fail for any user, which taking
    // permissions away would not do for root.
    fs::remove(m_cards);
    write_bytes(m_cards, "a file where the folder should be");
    testing::LogCapture log;
    load_store();
    EXPECT_TRUE(m_listener.calls.empty());
    EXPECT_EQ(log.text(), "ContactManagerImpl2::load_contacts() - start\n"
                          "ContactManagerImpl2::load_contacts() ERROR - 1\n");
}

TEST_F(ContactManagerTest, IdsStayWithTheirCards) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal"));
    write_card("berta.vcf", card("", "Berta Berg"));
    load_store();
    const ContactId anna = id_of("Anna Aal");
    const ContactId berta = id_of("Berta Berg");
    EXPECT_GT(anna, 0);
    EXPECT_GT(berta, 0);

    // A second store on the same folder: the ids have to come from what the first one kept on
    // disk.
    load_store();
    EXPECT_EQ(id_of("Anna Aal"), anna) << "restart";
    EXPECT_EQ(id_of("Berta Berg"), berta) << "restart";

    // Each card loses one of its marks. Anna's file gets another name but keeps its UID; Berta has
    // no UID and keeps her file name while her text and the file itself are new.
    fs::rename(card_path("anna.vcf"), card_path("renamed.vcf"));
    replace_card("berta.vcf", card("", "Berta Berg", "TEL:0171\r\n"));
    load_store();
    EXPECT_EQ(id_of("Anna Aal"), anna) << "rename";
    EXPECT_EQ(id_of("Berta Berg"), berta) << "edit";

    // The card that held Anna's id is gone before another arrives, which is when an id could be
    // given out again.
    fs::remove(card_path("renamed.vcf"));
    write_card("carl.vcf", card("uid-carl", "Carl Cole"));
    load_store();
    EXPECT_NE(id_of("Carl Cole"), anna) << "an id is never given to another card";
    EXPECT_NE(id_of("Carl Cole"), berta);
}

// The key hash picks a contact's colour: it follows the card, not the ids the program gave.
TEST_F(ContactManagerTest, AKeyHashFollowsTheCardAcrossRunsAndReloads) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal"));
    write_card("berta.vcf", card("", "Berta Berg"));
    ContactManager& store = load_store();
    const std::uint32_t anna = contact_named("Anna Aal").key_hash;
    const std::uint32_t berta = contact_named("Berta Berg").key_hash;
    EXPECT_NE(anna, berta);

    // Only the id is filled in, so the hash has to come from the card when it is read again.
    Contact reloaded;
    reloaded.id = id_of("Berta Berg");
    ASSERT_TRUE(store.reload_contact(reloaded));
    EXPECT_EQ(reloaded.key_hash, berta) << "a card that arrives with a notice";

    // Renames only the card that has a UID.
    fs::rename(card_path("anna.vcf"), card_path("renamed.vcf"));
    load_store();
    EXPECT_EQ(contact_named("Anna Aal").key_hash, anna) << "a card with a UID, renamed";
    EXPECT_EQ(contact_named("Berta Berg").key_hash, berta) << "restart";
}

// The shared UID can name only one of the two, and the other still needs an id of its own.
TEST_F(ContactManagerTest, TwoFilesWithOneUidAreTwoContacts) {
    write_card("a.vcf", card("same", "Anna Aal"));
    write_card("b.vcf", card("same", "Anna Copy"));
    load_store();
    EXPECT_NE(id_of("Anna Aal"), id_of("Anna Copy"));
}

// Holds what a careless rewrite would change: bare line feeds, another program's PRODID, a grouped
// number with its label, a folded line, and one home number more than the store writes.
const std::string edited_card = "BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Other//EN\nUID:u-1\n"
                                "FN:Anna Aal\nN:Aal;Anna;;;\nitem1.TEL;TYPE=CELL:0171\n"
                                "item1.X-ABLabel:mine\nTEL;TYPE=HOME:030 1\nTEL;TYPE=HOME:030 2\n"
                                "TEL;TYPE=HOME:030 3\nX-LONG:a folded\n  line\n"
                                "EMAIL:anna@example.org\nEND:VCARD\n";

// Returns a reference into the contact's own list, so a test can assign to the value. Adding a
// field afterwards may move the list and end the reference. A missing field fails the test and
// gives a new empty one to refer to.
ContactField& field_of(Contact& contact, std::u16string_view kind, std::u16string_view label) {
    for (ContactField& field : contact.fields) {
        if (field.kind == kind && field.label == label) {
            return field;
        }
    }
    ADD_FAILURE() << "no such field";
    return contact.fields.emplace_back();
}

TEST_F(ContactManagerTest, SavingAnEditTouchesOnlyItsLine) {
    write_card("anna.vcf", edited_card);
    ContactManager& store = load_store();
    const Contact base = contact_named("Anna Aal");
    Contact anna = base;
    // The second home number of the card; the first has the label "Home".
    field_of(anna, u"phone", u"Home2").value = u"030 9";
    // The card format has no place for this label as the store writes it. The save still counts as
    // saved, and the expected bytes hold no line for it.
    anna.fields.push_back({u"phone", u"Car", u"never written"});
    ASSERT_EQ(store.save_contact(base, anna), SaveResult::saved);
    std::string expected = edited_card;
    // The expected file is the old one with five characters changed, so a reordered line, another
    // line end or a lost fold would show.
    expected.replace(expected.find("030 2"), 5, "030 9");
    EXPECT_EQ(saved_bytes(card_path("anna.vcf")), expected);
}

TEST_F(ContactManagerTest, ClearingAFieldRemovesItAndRenamingRewritesTheName) {
    write_card("anna.vcf", edited_card);
    ContactManager& store = load_store();
    const Contact base = contact_named("Anna Aal");
    Contact anna = base;
    field_of(anna, u"e_mail", u"1").value.clear();
    anna.last_name = u"Berg";
    ASSERT_EQ(store.save_contact(base, anna), SaveResult::saved);
    std::string expected = edited_card;
    // 23 characters are the whole line: 6 for "EMAIL:", 16 for the address and 1 for the line
    // feed.
    expected.erase(expected.find("EMAIL:"), 23);
    expected.replace(expected.find("FN:Anna Aal"), 11, "FN:Anna Berg");
    // Searching with the family name finds the N line, as the FN line above it has the first name
    // after the colon.
    expected.replace(expected.find("N:Aal;"), 6, "N:Berg;");
    EXPECT_EQ(saved_bytes(card_path("anna.vcf")), expected);

    Contact reloaded;
    reloaded.id = anna.id;
    ASSERT_TRUE(store.reload_contact(reloaded));
    EXPECT_EQ(reloaded.last_name, u"Berg");
    // The third home number, beyond the two the store writes, shows with the card's label.
    ASSERT_EQ(reloaded.fields.size(), 4u);
    // Four fields are left after the e-mail address went: the mobile number and three home
    // numbers, of which this is the last.
    EXPECT_EQ(reloaded.fields[3], (ContactField{u"phone", u"Home", u"030 3", false}));
}

// Two of the three cards have no UID, so the file name alone cannot tell them apart. The second
// load has to give each the id of the first.
TEST_F(ContactManagerTest, EveryCardOfAFileIsAContactWithItsOwnLastingId) {
    write_card("export.vcf", exported);
    load_store();
    const std::vector<ContactId> ids = {id_of("Ada Ash"), id_of("Bob Birch"), id_of("Cid Cole")};
    EXPECT_EQ(std::set<ContactId>(ids.begin(), ids.end()).size(), 3u);
    load_store();
    EXPECT_EQ(ids,
              (std::vector<ContactId>{id_of("Ada Ash"), id_of("Bob Birch"), id_of("Cid Cole")}));
}

TEST_F(ContactManagerTest, AnEditOfOneCardOfAFileRewritesOnlyThatCard) {
    write_card("export.vcf", exported);
    load_store();
    Contact bob = contact_named("Bob Birch");
    // The card has one detail besides its name, the mobile number.
    bob.fields.at(0).value = u"0172 9";
    ASSERT_EQ(m_store->save_contact(contact_named("Bob Birch"), bob), SaveResult::saved);
    std::string expected = exported;
    expected.replace(expected.find("0171 2"), 6, "0172 9");
    EXPECT_EQ(saved_bytes(card_path("export.vcf")), expected);
}

TEST_F(ContactManagerTest, DeletingOneCardOfAFileLeavesTheOthersAndTheirIds) {
    delete_first_and_last_card_of_an_export(nullptr);
}

// Holds the first deletion past the time the folder's watch takes to look, its second call
// coming when the card is gone from the file and the places of the cards after it are not yet
// moved up.
void wait_for_a_look(const std::string&) {
    // Counts over all calls of the process: the first passes at once and the second sleeps.
    static int calls = 0;
    if (++calls % 2 == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// Ends like the plain deletion above. A look that falls between the changed file and the changed
// places could otherwise give Ada's place, and with it her id, to Bob.
TEST_F(ContactManagerTest, ALookAtTheFolderDuringADeletionLeavesEveryIdWithItsCard) {
    delete_first_and_last_card_of_an_export(wait_for_a_look);
}

// Another program put a card in front of the others before the store looked again: the card
// of the id is the one saved and deleted, where it is now.
TEST_F(ContactManagerTest, ACardMovedByAnotherProgramIsTheOneSavedAndDeleted) {
    write_card("export.vcf", exported);
    load_store();
    const Contact cid = contact_named("Cid Cole");
    const std::string front = card("uid-dee", "Dee Dale");
    // Cid was the third card of the file and is now the fourth. The store has not looked since its
    // load, so the place it knows is that of Bob.
    write_card("export.vcf", front + exported);
    Contact renamed = cid;
    renamed.first_name = u"Cyd";
    ASSERT_EQ(m_store->save_contact(cid, renamed), SaveResult::saved);
    const std::string saved = read_bytes(card_path("export.vcf"));
    // All the bytes before Cid are compared, the inserted card and the blank line included.
    EXPECT_TRUE(saved.starts_with(front + export_first + "\r\n" + export_second)) << saved;
    EXPECT_NE(saved.find("N:Cole;Cyd;"), std::string::npos) << saved;
    ASSERT_TRUE(m_store->delete_contact(cid.id));
    EXPECT_EQ(read_bytes(card_path("export.vcf")), front + export_first + "\r\n" + export_second);
}

// Another program took the card out: nothing else is saved over or deleted in its place.
TEST_F(ContactManagerTest, ACardAnotherProgramRemovedIsNeitherSavedNorDeleted) {
    write_card("export.vcf", exported);
    load_store();
    const Contact cid = contact_named("Cid Cole");
    // A second copy of Bob stands where Cid stood. A save or a deletion that went by position
    // alone would hit that copy.
    const std::string left = export_first + "\r\n" + export_second + export_second;
    write_card("export.vcf", left);
    Contact renamed = cid;
    renamed.first_name = u"Cyd";
    // The id is known but its card is in the file no more, so the save fails instead of adding the
    // card again.
    EXPECT_EQ(m_store->save_contact(cid, renamed), SaveResult::failed);
    EXPECT_FALSE(m_store->delete_contact(cid.id));
    EXPECT_EQ(read_bytes(card_path("export.vcf")), left);
}

// The whole text of a card file as some program writes it, with the first name that the store has
// to show for its first card.
struct ShapeCase {
    const char* name;
    std::string file;
    std::u16string shown; // the first card's first name
};

// Listed by its name, not its bytes.
void PrintTo(const ShapeCase& row, std::ostream* out) {
    *out << row.name;
}

// Puts the byte order mark FF FE before the text, by which a reader can tell the encoding.
std::string utf16le_with_mark(std::string_view text) {
    return "\xFF\xFE" + platform::to_utf16le(platform::utf8_to_utf16(text));
}

// The raw lines of a card other than those a renaming save writes.
std::vector<std::string> untouched_lines(const Vcard& card) {
    // The raw text keeps folds and odd bytes, so two lists are equal only if the other lines
    // stayed as they were. REV is left out because it holds the time of the save.
    std::vector<std::string> lines;
    for (const VcardProperty& property : card.properties()) {
        if (property.name != "N" && property.name != "FN" && property.name != "REV") {
            lines.push_back(property.raw);
        }
    }
    return lines;
}

class ContactManagerShapes : public ContactManagerTest,
                             public ::testing::WithParamInterface<ShapeCase> {};

// Cards as other programs write them: each loads with its name, a renaming rewrites only the
// name's lines of its own card, and a deletion takes only that card.
TEST_P(ContactManagerShapes, LoadEditAndDeleteLeaveTheOtherBytes) {
    // Runs three steps on one file: load, rename the first card, delete it. The parameter's text,
    // parsed again, is what the file on disk is measured by.
    write_card("shape.vcf", GetParam().file);
    load_store();
    // Asserted, as front() below needs at least one contact.
    ASSERT_FALSE(m_listener.contacts.empty());
    const Contact base = m_listener.contacts.front();
    EXPECT_EQ(base.first_name, GetParam().shown);
    Contact renamed = base;
    renamed.first_name = u"Renamed";
    ASSERT_EQ(m_store->save_contact(base, renamed), SaveResult::saved);

    const std::optional<VcardFile> before = VcardFile::parse(GetParam().file);
    const std::optional<VcardFile> after = VcardFile::parse(read_bytes(card_path("shape.vcf")));
    ASSERT_TRUE(before && after);
    ASSERT_EQ(after->size(), before->size());
    EXPECT_EQ(untouched_lines(after->card(0)), untouched_lines(before->card(0)));
    // Starts at 1 because card 0 is the renamed one. The other cards have to be the same to the
    // byte.
    for (std::size_t k = 1; k < before->size(); ++k) {
        EXPECT_EQ(after->card(k).text(), before->card(k).text()) << k;
    }
    Contact reread = base;
    ASSERT_TRUE(m_store->reload_contact(reread));
    EXPECT_EQ(reread.first_name, u"Renamed");

    ASSERT_TRUE(m_store->delete_contact(base.id));
    // A file goes when its only card is deleted, and there is nothing left to compare.
    if (before->size() == 1) {
        EXPECT_FALSE(fs::exists(card_path("shape.vcf")));
        return;
    }
    const std::optional<VcardFile> rest = VcardFile::parse(read_bytes(card_path("shape.vcf")));
    ASSERT_TRUE(rest);
    ASSERT_EQ(rest->size(), before->size() - 1);
    for (std::size_t k = 0; k < rest->size(); ++k) {
        // The first card is gone, so the card now at place 0 was at place 1 before, and so on.
        EXPECT_EQ(rest->card(k).text(), before->card(k + 1).text()) << k;
    }
}

// The nameless card has neither N nor FN and is shown by its e-mail address. Only the last case
// has more than one card, so it alone reaches the checks of what a deletion leaves.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ContactManagerShapes,
    ::testing::Values(
        ShapeCase{"cr_cr_lf",
                  "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Ash;Ada;;;\r\r\nFN:Ada Ash\r\r\n"
                  "NOTE:folded\r\r\n  note\r\r\nEND:VCARD\r\r\n",
                  u"Ada"},
        ShapeCase{"cr_alone", "BEGIN:VCARD\rVERSION:3.0\rN:Ash;Ada;;;\rFN:Ada Ash\rEND:VCARD\r",
                  u"Ada"},
        ShapeCase{"utf16_export",
                  utf16le_with_mark(
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\n"
                      "FN:J\xC3\xBCrgen M\xC3\xBCller\r\nTEL;TYPE=CELL:0171\r\nEND:VCARD\r\n"),
                  u"J\u00fcrgen"},
        ShapeCase{"windows_1252_in_21",
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xFCller;J\xFCrgen\r\nNOTE:Caf\xE9\r\n"
                  "END:VCARD\r\n",
                  u"J\u00fcrgen"},
        ShapeCase{"escaped_web_page_and_photo",
                  "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Ash;Ada;;;\r\nFN:Ada Ash\r\n"
                  "URL:http\\://ada.example\r\nPHOTO:data:image/png\\;base64\\,AAAA\r\n"
                  "END:VCARD\r\n",
                  u"Ada"},
        ShapeCase{"nameless", "BEGIN:VCARD\nVERSION:3.0\nEMAIL:x@example.org\nEND:VCARD\n",
                  u"x@example.org"},
        ShapeCase{"phone_export_of_three",
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ash;Ada\r\nTEL;CELL:0171 1\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Birch;Bob\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c\r\nFN:Cid\r\nEND:VCARD\r\n",
                  u"Ada"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// How another program replaces the card while an edit is open.
using Rewrite = void (ContactManagerTest::*)(const std::string&, const std::string&) const;

// The parameter is the helper by which the other program writes: a rename puts a new file under
// the name, while a rewrite keeps the file and changes its contents.
class ContactManagerConflict : public ContactManagerTest,
                               public ::testing::WithParamInterface<Rewrite> {};

TEST_P(ContactManagerConflict, AnotherProgramsChangeOfTheSameDetailStays) {
    write_card("anna.vcf", edited_card);
    testing::LogCapture log;
    ContactManager& store = load_store();
    const Contact base = contact_named("Anna Aal");

    std::string theirs = edited_card;
    // The first "0171" in the card is the mobile number, the detail that our edit changes as well.
    theirs.replace(theirs.find("0171"), 4, "0172");
    (this->*GetParam())("anna.vcf", theirs);
    Contact anna = base;
    field_of(anna, u"mobile", u"Primary").value = u"0173";
    // The edit started from 0171 and the card now says 0172, so writing 0173 would undo a change
    // the user has not seen. The file stays as it is, without even a new REV line.
    EXPECT_EQ(store.save_contact(base, anna), SaveResult::conflict);
    EXPECT_EQ(read_bytes(card_path("anna.vcf")), theirs);
    EXPECT_NE(log.text().find("ContactManagerImpl2::save_contact()"), std::string::npos);

    // With an edit of another detail as well, that one goes into their version of the card.
    field_of(anna, u"phone", u"Home").value = u"030 7";
    // The result is still a conflict because of the mobile number, but the home number is written.
    // A caller therefore cannot read this result as "nothing was saved".
    EXPECT_EQ(store.save_contact(base, anna), SaveResult::conflict);
    std::string merged = theirs;
    merged.replace(merged.find("030 1"), 5, "030 7");
    EXPECT_EQ(saved_bytes(card_path("anna.vcf")), merged);
    // An edit that starts from their number is theirs to lose.
    Contact fresh = contact_named("Anna Aal");
    // Reads their number into the base, so the next edit knows what it replaces and is no
    // conflict.
    ASSERT_TRUE(store.reload_contact(fresh));
    Contact renumbered = fresh;
    field_of(renumbered, u"mobile", u"Primary").value = u"0174";
    EXPECT_EQ(store.save_contact(fresh, renumbered), SaveResult::saved);
    merged.replace(merged.find("0172"), 4, "0174");
    EXPECT_EQ(saved_bytes(card_path("anna.vcf")), merged);
}

INSTANTIATE_TEST_SUITE_P(Rewrites, ContactManagerConflict,
                         ::testing::Values(&ContactManagerTest::replace_card,
                                           &ContactManagerTest::write_card),
                         [](const ::testing::TestParamInfo<Rewrite>& info) {
                             // The index follows the order of the two values above.
                             return info.index == 0 ? "renamed_over" : "rewritten_in_place";
                         });

// Another program renumbers the card as fast as it can while we rename it over and over, each
// edit starting from the one before as the card screen's do: neither side loses a change.
TEST_F(ContactManagerTest, SavesRacingAnotherWriterKeepEveryChangeOfBoth) {
    write_card("anna.vcf", card("u-1", "Anna Aal", "TEL;TYPE=CELL:0\r\n"));
    ContactManager& store = load_store();
    const fs::path report = card_path("../report");
    // The writer gets the card, the number of its writes and a file for its report, which lies
    // beside the card folder so that it is not in the store's way.
    testing::ChildProcess writer(PELICARDIA_CARD_WRITER,
                                 {card_path("anna.vcf").string(), "2000", report.string()});
    ASSERT_GT(writer.id(), 0);
    Contact base = contact_named("Anna Aal");
    std::map<SaveResult, int> results;
    int saves = 0;
    int numbers_gone_back = 0;
    int names_lost = 0;
    long highest = 0;
    // Goes on until at least 1000 saves are made and the writer has ended, so the two overlap for
    // the writer's whole run.
    while (saves < 1000 || !writer.exit_code()) {
        Contact edited = base;
        edited.first_name = u"Ann" + platform::utf8_to_utf16(std::to_string(++saves));
        const SaveResult result = store.save_contact(base, edited);
        ++results[result];
        // A saved edit is the base of the next one. The number in it may be out of date, which
        // does not matter as long as the save writes only the name.
        base = edited;
        // As the card screen hears it: the card is read again.
        if (result != SaveResult::saved) {
            ASSERT_TRUE(store.reload_contact(base));
        }
        const std::string text = read_bytes(card_path("anna.vcf"));
        // 14 is the length of the text searched for, so the number starts there and runs to the
        // line end.
        const std::size_t at = text.find("TEL;TYPE=CELL:") + 14;
        const long number = std::stol(text.substr(at, text.find('\r', at) - at));
        // The writer only counts up, so a number below the highest one seen means that a save put
        // an old number back.
        numbers_gone_back += number < highest ? 1 : 0;
        highest = std::max(highest, number);
        // The semicolons are those of the N line. Without them "Ann1" would also be found in
        // "Ann12".
        names_lost += text.find(";Ann" + std::to_string(saves) + ";") == std::string::npos;
        // Our saves spread over the writer's whole run instead of crowding its first seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    ASSERT_EQ(writer.wait(), 0);
    // The two sides change different details, so none of the saves may end as a conflict or a
    // failure, however often the file changed under it.
    EXPECT_EQ(results[SaveResult::saved], saves) << results[SaveResult::conflict] << " conflicts, "
                                                 << results[SaveResult::failed] << " failed";
    EXPECT_EQ(numbers_gone_back, 0);
    EXPECT_EQ(names_lost, 0);
    // The writer found its own last number at every read, and the card ends with it.
    EXPECT_EQ(read_bytes(report), "writes 2000 reverted 0 last 2000\n");
    // Read after both sides have stopped: the card holds the last number and the last name
    // together.
    const std::string last = read_bytes(card_path("anna.vcf"));
    EXPECT_NE(last.find("TEL;TYPE=CELL:2000\r\n"), std::string::npos);
    EXPECT_NE(last.find(";Ann" + std::to_string(saves) + ";"), std::string::npos);
}

// A save that cannot be written says why, and the folder is as it was: the card's bytes and no
// other file.
class ContactManagerFailedSave : public ContactManagerTest {
protected:
    // Makes the same small edit in each of these tests, so only the cause of the failure differs.
    SaveResult save_first_name() {
        Contact anna = contact_named("Anna Aal");
        Contact edited = anna;
        edited.first_name = u"Anne";
        return m_store->save_contact(anna, edited);
    }
    void expect_untouched() {
        // Compares all the bytes, the REV line included, as a failed save must not set one.
        EXPECT_EQ(read_bytes(card_path("anna.vcf")), edited_card);
        // Counts the entries of the folder. One means that no temporary copy was left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(card_path("")), fs::directory_iterator()),
                  1);
    }
};

TEST_F(ContactManagerFailedSave, AReadOnlyCardIsNotReplaced) {
    write_card("anna.vcf", edited_card);
    load_store();
    // The folder can still be written, so a rename could replace the card all the same. The store
    // has to respect the card's own mode.
    fs::permissions(card_path("anna.vcf"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(m_store->is_read_only(id_of("Anna Aal")));
    EXPECT_EQ(save_first_name(), SaveResult::read_only);
    expect_untouched();
}

TEST_F(ContactManagerFailedSave, AFullDiskKeepsTheOldCard) {
    write_card("anna.vcf", edited_card);
    load_store();
    EXPECT_FALSE(m_store->is_read_only(id_of("Anna Aal")));
    {
        // Below the card's size.
        const testing::FileSizeLimit full_disk(16);
        ASSERT_TRUE(full_disk.is_set());
        EXPECT_EQ(save_first_name(), SaveResult::no_space);
    }
    expect_untouched();
}

// Root may write anywhere, so the save runs as nobody then, in a child of its own.
TEST_F(ContactManagerFailedSave, AReadOnlyFolderKeepsTheOldCard) {
    write_card("anna.vcf", edited_card);
    load_store();
    // Other users have to be able to pass through the outer folder, or the child could not reach
    // the card at all and would fail for another reason.
    fs::permissions(m_folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    fs::permissions(card_path(""), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    // The card is the user's own; the folder is not theirs to write.
    ASSERT_TRUE(::geteuid() != 0 || ::chown(card_path("anna.vcf").c_str(), 65534, 65534) == 0);
    // The change of user cannot be taken back, so it happens in a child. The child has the loaded
    // store from the fork and saves through it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because a process that has given up root may no longer change its
        // group. Status 100 tells the parent that the change failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(save_first_name()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Write permission comes back before the checks below, so that the folder can be cleared away
    // even if one of them fails.
    fs::permissions(card_path(""), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's exit status carries the SaveResult, as the two processes share no memory after
    // the fork.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(SaveResult::no_permission));
    expect_untouched();
}

// The call of the replacement's pause at which the save dies.
int calls_before_death = 0;

// Counts down on each pause and ends the process at zero. SIGKILL cannot be caught, so no
// destructor and no handler gets to tidy up.
void die_at_its_call(const std::string&) {
    if (--calls_before_death == 0) {
        ::kill(::getpid(), SIGKILL);
    }
}

struct KillCase {
    const char* name;
    int pause_call;      // 1: the copy is written, 2: it has swapped places with the card
    bool new_card_stays; // whether the card is the edited one after the kill
};

void PrintTo(const KillCase& row, std::ostream* out) {
    *out << row.name;
}

// A child process saves and dies at the chosen pause, while the parent keeps its store and looks
// at what is left on disk.
class ContactManagerKilledSave : public ContactManagerTest,
                                 public ::testing::WithParamInterface<KillCase> {};

// A save killed in the middle: the card is the old or the new one, the one copy left is no wider
// than the card, and the next start removes it once it is old.
TEST_P(ContactManagerKilledSave, LeavesAWholeCardAndNoWiderCopy) {
    write_card("anna.vcf", edited_card);
    // Readable by the owner alone, so a copy made with the usual wider mode would stand out below.
    fs::permissions(card_path("anna.vcf"), fs::perms::owner_read | fs::perms::owner_write);
    load_store();
    const Contact anna = contact_named("Anna Aal");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // With a umask of 0 the system takes no bits off the mode of a new file, so the copy's mode is
    // just what the save asked for.
    if (child == 0) {
        ::umask(0);
        // Set after the fork, so the counter and the hook change in the child alone.
        calls_before_death = GetParam().pause_call;
        platform::set_replace_pause(die_at_its_call);
        Contact edited = anna;
        edited.first_name = u"Anne";
        m_store->save_contact(anna, edited);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has to have died by the signal. Had the pause not been called often enough, it
    // would have reached its normal exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string card_text = read_bytes(card_path("anna.vcf"));
    if (GetParam().new_card_stays) {
        EXPECT_NE(card_text.find("N:Aal;Anne;"), std::string::npos) << card_text;
    } else {
        EXPECT_EQ(card_text, edited_card);
    }
    std::vector<fs::path> copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(card_path(""))) {
        // Whatever is in the folder besides the card was left by the killed save.
        if (entry.path().filename() != "anna.vcf") {
            copies.push_back(entry.path());
        }
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].filename().string().starts_with(".anna.vcf.")) << copies[0];
    // After the swap the copy holds the old card's text, so its mode matters as much as the
    // card's.
    for (const fs::path& file : {copies[0], card_path("anna.vcf")}) {
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << file;
    }
    // The next start leaves a young copy alone, so this one is made two minutes old instead of
    // letting the test wait.
    fs::last_write_time(copies[0], fs::file_time_type::clock::now() - std::chrono::minutes(2));
    load_store();
    EXPECT_FALSE(fs::exists(copies[0]));
    // Whichever text the card ended with, the next load gives it the id it had before.
    EXPECT_EQ(contact_named(GetParam().new_card_stays ? "Anne Aal" : "Anna Aal").id, anna.id);
}

INSTANTIATE_TEST_SUITE_P(Points, ContactManagerKilledSave,
                         ::testing::Values(KillCase{"before_the_swap", 1, false},
                                           KillCase{"after_the_swap", 2, true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.name);
                         });

// A save killed before its rename leaves a hidden copy; the next start removes it once it is
// old enough not to be another instance's save in progress.
TEST_F(ContactManagerTest, LoadingRemovesWhatAKilledSaveLeftBehind) {
    write_card("anna.vcf", edited_card);
    write_card(".anna.vcf.pelicardia-tmp-99-0", edited_card);
    fs::last_write_time(card_path(".anna.vcf.pelicardia-tmp-99-0"),
                        fs::file_time_type::clock::now() - std::chrono::minutes(2));
    // The same kind of name as the one above, but written just now, so it has to survive the load.
    write_card(".anna.vcf.pelicardia-tmp-99-1", edited_card);
    load_store();
    EXPECT_FALSE(fs::exists(card_path(".anna.vcf.pelicardia-tmp-99-0")));
    EXPECT_TRUE(fs::exists(card_path(".anna.vcf.pelicardia-tmp-99-1")));
    // Both copies hold a readable card, yet their hidden names keep them from becoming contacts.
    EXPECT_EQ(m_listener.contacts.size(), 1u);
}

TEST_F(ContactManagerTest, ACardThatIsGoneCannotBeSavedOrReloaded) {
    write_card("anna.vcf", edited_card);
    ContactManager& store = load_store();
    Contact anna = contact_named("Anna Aal");
    fs::remove(card_path("anna.vcf"));
    // Nothing was edited, and the save still has to fail, as there is no card to compare with.
    EXPECT_EQ(store.save_contact(anna, anna), SaveResult::failed);
    EXPECT_FALSE(store.reload_contact(anna));
    EXPECT_FALSE(store.delete_contact(anna.id));
    // A failed save must not bring the deleted card back.
    EXPECT_FALSE(fs::exists(card_path("anna.vcf")));
}

// Makes a small black picture in memory, four pixels by two, so that the photo test needs no file.
std::string png_photo() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    const std::vector<std::uint8_t> pixels(4 * 2 * 3, 0);
    // Goes in as the room in the buffer and comes out as the number of bytes written, by which the
    // text is then cut.
    png_alloc_size_t length = 1024;
    std::string bytes(length, '\0');
    EXPECT_TRUE(
        png_image_write_to_memory(&image, bytes.data(), &length, 0, pixels.data(), 0, nullptr));
    bytes.resize(length);
    return bytes;
}

// Joins three bytes into 24 bits and writes them as four digits of six bits each. Places beyond
// the last byte become "=": the single byte "M" gives "TQ==".
std::string base64(const std::string& bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        group |= i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) << 8 : 0;
        group |= i + 2 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 2]) : 0;
        for (std::size_t j = 0; j < 4; ++j) {
            // With n bytes left, n + 1 digits carry data. For one byte at i = 0 the digits j = 0
            // and 1 pass the test, and 2 and 3 are padding.
            text += i + j <= bytes.size() ? digits[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return text;
}

TEST_F(ContactManagerTest, LoadsThePhotoAtTheBoxSize) {
    // The colon's data URL has its semicolon and comma escaped, as some programs write it, and has
    // to be read all the same.
    write_card("anna.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Aal\r\nN:Aal;Anna;;;\r\n"
                           "PHOTO:data:image/png\\;base64\\," +
                               base64(png_photo()) + "\r\nEND:VCARD\r\n");
    write_card("berta.vcf", card("b", "Berta Berg", "PHOTO;VALUE=uri:https://example.org/b\r\n"));
    ContactManager& store = load_store();
    Contact anna = contact_named("Anna Aal");
    EXPECT_FALSE(anna.photo) << "read when a card shows it";
    const SharedRef<Picture> photo = store.read_photo(anna.id, {48, 40});
    ASSERT_TRUE(photo);
    // The picture was 4 by 2 and comes back at the size that was asked for, not at its own.
    EXPECT_EQ(photo->size(), (Point{48, 40}));
    EXPECT_FALSE(store.read_photo(contact_named("Berta Berg").id, {48, 40})) << "a link";

    std::stop_source stopped;
    // The stop is requested before the call, so the read has to give up and return no picture
    // although the photo is there.
    stopped.request_stop();
    EXPECT_FALSE(store.read_photo(anna.id, {48, 40}, stopped.get_token()));
    // Puts the photo into the contact to see that the reload takes it out again.
    anna.photo = photo;
    ASSERT_TRUE(store.reload_contact(anna));
    EXPECT_FALSE(anna.photo) << "a reloaded card may have another photo";
}

TEST_F(ContactManagerTest, ChangesElsewhereArriveAsNotices) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal"));
    write_card("berta.vcf", card("uid-berta", "Berta Berg"));
    follow();
    const std::string anna = std::to_string(id_of("Anna Aal"));
    const std::string berta = std::to_string(id_of("Berta Berg"));

    replace_card("anna.vcf", card("uid-anna", "Anna Aal", "TEL:1\r\n"));
    EXPECT_EQ(notices_until_quiet(), (std::vector<std::string>{"changed " + anna}))
        << "renamed over";

    // Ten writes of one card may come as a single notice, since the notice only says that the card
    // should be read again.
    for (int i = 0; i < 10; ++i) {
        write_card("anna.vcf", card("uid-anna", "Anna Aal", "TEL:" + std::to_string(i) + "\r\n"));
    }
    EXPECT_EQ(notices_until_quiet(), (std::vector<std::string>{"changed " + anna})) << "burst";

    // The UID ties the new file name to the old contact, so the listener hears a change and not a
    // removal and an addition.
    fs::rename(card_path("anna.vcf"), card_path("anna-renamed.vcf"));
    EXPECT_EQ(notices_until_quiet(), (std::vector<std::string>{"changed " + anna})) << "rename";

    write_card("carl.vcf", card("uid-carl", "Carl Cole"));
    const std::vector<std::string> created = notices_until_quiet();
    ASSERT_EQ(created.size(), 1u);
    // The new id is not known beforehand, so only the name is compared.
    EXPECT_TRUE(created[0].ends_with(" Carl Cole")) << created[0];

    // A deletion by the store itself is heard the same way as one by another program, and once.
    ASSERT_TRUE(m_store->delete_contact(id_of("Berta Berg")));
    EXPECT_FALSE(fs::exists(card_path("berta.vcf")));
    EXPECT_EQ(notices_until_quiet(), (std::vector<std::string>{"removed " + berta}));
}

// The ways a folder is taken away and another takes its name.
enum class FolderReplacement { removed_and_made_again, two_renames, swapped_in_one_step };

class ContactManagerFolderReplaced : public ContactManagerTest,
                                     public ::testing::WithParamInterface<FolderReplacement> {
protected:
    // Compared with the first folder, Anna is missing, Berta has a number she did not have, and
    // Carl is new. So a removal, a change and an addition are all needed to get from one to the
    // other.
    void fill(const fs::path& folder) const {
        fs::create_directories(folder);
        write_bytes(folder / "berta.vcf", card("uid-berta", "Berta Berg", "TEL:2\r\n"));
        write_bytes(folder / "carl.vcf", card("uid-carl", "Carl Cole"));
    }
    void replace_folder() const {
        const fs::path other = m_folder / "other";
        switch (GetParam()) {
        case FolderReplacement::removed_and_made_again:
            fs::remove_all(m_cards);
            fill(m_cards);
            break;
        case FolderReplacement::two_renames:
            fill(other);
            fs::rename(m_cards, m_folder / "aside");
            fs::rename(other, m_cards);
            break;
        case FolderReplacement::swapped_in_one_step:
            fill(other);
            // The exchange swaps the two names at once, so there is no moment in which the folder
            // is missing. A watch that waits for its disappearance would see nothing.
            ASSERT_EQ(
                ::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, m_cards.c_str(), RENAME_EXCHANGE),
                0);
            break;
        }
    }
};

// The store follows the new folder's cards, and goes on hearing of its changes: the sentinel
// of the look comes from the new folder.
TEST_P(ContactManagerFolderReplaced, GivesTheNewFoldersCards) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal"));
    write_card("berta.vcf", card("uid-berta", "Berta Berg"));
    follow();
    // The first look is over before the folder goes, so that it is the replacement that counts.
    ASSERT_TRUE(testing::eventually([&] {
        pump();
        return !m_store->has_changes_pending();
    }));
    // Plays the part of a contact list that starts with the loaded contacts and is kept up by
    // notices alone.
    std::map<std::string, std::string> shown; // the listener's contacts: id to name
    for (const Contact& contact : m_listener.contacts) {
        shown[std::to_string(contact.id)] =
            platform::utf16_to_utf8(contact.first_name + u" " + contact.last_name);
    }
    replace_folder();
    const std::vector<std::string> notices = notices_until_quiet();
    for (const std::string& notice : notices) {
        const std::size_t space = notice.find(' ');
        const std::size_t end = notice.find(' ', space + 1);
        // From "added 3 Anna Berg" this takes "3", and the name is what follows the second space.
        // "removed 3" has no second space, and the count then runs to the end of the text.
        const std::string id = notice.substr(space + 1, end - space - 1);
        if (notice.starts_with("added ")) {
            shown[id] = notice.substr(end + 1);
        } else if (notice.starts_with("removed ")) {
            shown.erase(id);
        }
    }
    std::set<std::string> names;
    for (const auto& [id, name] : shown) {
        names.insert(name);
    }
    // Compares the list at the end and not the notices themselves, as the three ways may lead
    // there by different ones.
    EXPECT_EQ(names, (std::set<std::string>{"Berta Berg", "Carl Cole"}))
        << ::testing::PrintToString(notices);
    const auto berta = std::find_if(shown.begin(), shown.end(),
                                    [](const auto& entry) { return entry.second == "Berta Berg"; });
    ASSERT_NE(berta, shown.end());
    Contact read{};
    // The id from the notices has to lead to the card in the new folder. Only that card has the
    // number 2.
    read.id = std::stoi(berta->first);
    ASSERT_TRUE(m_store->reload_contact(read));
    ASSERT_EQ(read.fields.size(), 1u) << "the new folder's card";
    EXPECT_EQ(read.fields[0].value, u"2");
}

// Gives each case a readable name in the test's output.
std::string way_name(const ::testing::TestParamInfo<FolderReplacement>& info) {
    switch (info.param) {
    case FolderReplacement::removed_and_made_again:
        return "removed_and_made_again";
    case FolderReplacement::two_renames:
        return "two_renames";
    case FolderReplacement::swapped_in_one_step:
        return "swapped_in_one_step";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(Ways, ContactManagerFolderReplaced,
                         ::testing::Values(FolderReplacement::removed_and_made_again,
                                           FolderReplacement::two_renames,
                                           FolderReplacement::swapped_in_one_step),
                         way_name);

TEST_F(ContactManagerTest, ACardWithoutUidKeepsItsIdWhenRenamedOrGivenAUid) {
    // Without a UID the file name is what the id hangs on, and the rename takes that away.
    write_card("dora.vcf", card("", "Dora Dorn"));
    follow();
    const std::string dora = std::to_string(id_of("Dora Dorn"));
    fs::rename(card_path("dora.vcf"), card_path("dora2.vcf"));
    EXPECT_EQ(notices_until_quiet(), (std::vector<std::string>{"changed " + dora}));
    // The card now gets a UID under the same file name, and the id has to pass over to it.
    replace_card("dora2.vcf", card("uid-dora", "Dora Dorn"));
    EXPECT_EQ(notices_until_quiet(), (std::vector<std::string>{"changed " + dora}));
    // A new store finds the id again, so the change of key was written to disk.
    load_store();
    EXPECT_EQ(std::to_string(id_of("Dora Dorn")), dora);
}

// The store's own save is heard through the folder as well, as exactly one change, so a listener
// needs no other way to learn of it.
TEST_F(ContactManagerTest, SavingGivesAChangeNotice) {
    write_card("anna.vcf", edited_card);
    follow();
    Contact anna = contact_named("Anna Aal");
    anna.first_name = u"Annika";
    ASSERT_EQ(m_store->save_contact(contact_named("Anna Aal"), anna), SaveResult::saved);
    EXPECT_EQ(notices_until_quiet(),
              (std::vector<std::string>{"changed " + std::to_string(anna.id)}));
}

// The window's messages only queue the notices; each slice hands on those that fit in its time,
// at least one, and the next slice goes on where it stopped.
TEST_F(ContactManagerTest, NoticesArriveInSlicesOfTimeInTheirOrder) {
    follow();
    // The time of a slice is measured by this clock, which moves only when the test moves it.
    platform::ManualClock clock;
    platform::install_clock(&clock);
    // Each call of the listener takes 4 of the 10 units that a slice has.
    m_listener.while_changing = [&] { clock.advance(4); };
    std::vector<std::string> posted;
    for (std::uintptr_t id = 1; id <= 7; ++id) {
        // There are no cards with these ids. A change notice passes on the id alone, so none are
        // needed.
        platform::post_message(m_window, contact_changed_message, id, 0);
        posted.push_back("changed " + std::to_string(id));
    }
    platform::Message message;
    while (platform::peek_message(message)) {
        platform::dispatch_message(message);
    }
    // Dispatching has only queued the notices. The listener is called from deliver_notices and not
    // from inside the window's message handling.
    EXPECT_TRUE(m_listener.calls.empty());
    EXPECT_TRUE(m_store->has_changes_pending());

    std::vector<std::size_t> slices;
    for (bool more = true; more;) {
        const std::size_t before = m_listener.calls.size();
        // The result says whether notices are left, and so whether another slice is needed.
        more = m_store->deliver_notices(10);
        slices.push_back(m_listener.calls.size() - before);
    }
    // After three calls the clock is at 12, past the 10 of the slice, so it stops there. Two calls
    // reach only 8. Seven notices therefore make 3, 3 and 1.
    EXPECT_EQ(slices, (std::vector<std::size_t>{3, 3, 1}));
    EXPECT_EQ(m_listener.calls, posted);

    // One call now takes six times the slice. If the time were checked before the first notice, or
    // a long one put off, the queue would not move on.
    m_listener.while_changing = [&] { clock.advance(60); };
    platform::post_message(m_window, contact_changed_message, 8, 0);
    platform::post_message(m_window, contact_changed_message, 9, 0);
    while (platform::peek_message(message)) {
        platform::dispatch_message(message);
    }
    EXPECT_TRUE(m_store->deliver_notices(10));
    EXPECT_EQ(m_listener.calls.back(), "changed 8") << "one that outlasts its slice still comes";
    EXPECT_FALSE(m_store->deliver_notices(10));
    EXPECT_EQ(m_listener.calls.back(), "changed 9");
    // The clock is a local object, so it has to be taken out before the test ends.
    platform::install_clock(nullptr);
}

// One window message and the listener call it has to become, for the local and the remote kind
// alike.
struct NoticeCase {
    const char* name;
    std::uint32_t message;
    std::string heard;
};

// Listed by its name, not its bytes.
void PrintTo(const NoticeCase& row, std::ostream* out) {
    *out << row.name;
}

class ContactManagerNotice : public ContactManagerTest,
                             public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(ContactManagerNotice, BecomesAListenerCall) {
    follow();
    // No card has this id. An added contact is still announced, but with empty names, which is why
    // the expected text ends in two spaces.
    platform::post_message(m_window, GetParam().message, 4711, 0);
    pump();
    EXPECT_EQ(m_listener.calls, (std::vector<std::string>{GetParam().heard}));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ContactManagerNotice,
    ::testing::Values(NoticeCase{"created_unreadable", contact_created_message, "added 4711  "},
                      NoticeCase{"created_remote", contact_created_remote_message, "added 4711  "},
                      NoticeCase{"deleted", contact_deleted_message, "removed 4711"},
                      NoticeCase{"deleted_remote", contact_deleted_remote_message, "removed 4711"},
                      NoticeCase{"changed", contact_changed_message, "changed 4711"},
                      NoticeCase{"changed_remote", contact_changed_remote_message, "changed 4711"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// Replaces the program that opens files with a small script, so a test can read what it was asked
// to open.
class ContactManagerOpener : public ContactManagerTest {
protected:
    ContactManagerOpener() {
        const fs::path opener = m_folder / "opener";
        // Writes its first argument to a file named after the script itself with ".out" added,
        // which opened reads.
        write_bytes(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.out\"\n");
        fs::permissions(opener, fs::perms::owner_all);
        m_environment.set("PELICARDIA_OPENER", opener.string());
    }
    std::string opened() {
        const fs::path out = m_folder / "opener.out";
        // The script runs as a process of its own, so its output may appear some time after
        // show_contact has returned.
        EXPECT_TRUE(testing::eventually([&] { return !read_bytes(out).empty(); }));
        return read_bytes(out);
    }

    testing::Environment m_environment;
};

TEST_F(ContactManagerOpener, ShowingACardOpensItsFile) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal"));
    load_store().show_contact(id_of("Anna Aal"), true);
    EXPECT_EQ(opened(), card_path("anna.vcf").string());
}

// The phone service attached to the same window tells the user.
TEST_F(ContactManagerOpener, AnOpenerThatIsMissingOrFailsIsPostedToTheWindow) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal"));
    follow();
    const auto failures_posted = [&] {
        // Empties the queue without dispatching and counts the failure messages meant for the
        // test's window. What it has counted is gone from the queue.
        int failures = 0;
        platform::Message message;
        while (platform::peek_message(message)) {
            failures += message.window == m_window && message.message == action_failed_message;
        }
        return failures;
    };
    m_environment.set("PELICARDIA_OPENER", (m_folder / "missing").string());
    m_store->show_contact(id_of("Anna Aal"), false);
    // A program that is not there fails at the start, so the message has to be in the queue by the
    // time the call returns.
    EXPECT_EQ(failures_posted(), 1) << "missing";

    // This program starts and then ends with a failure, which is known only when it has ended.
    m_environment.set("PELICARDIA_OPENER", "/bin/false");
    m_store->show_contact(id_of("Anna Aal"), false);
    int failures = 0;
    // Adds up over the tries, as each count takes the messages out. The sum also shows a second
    // message, if one came with the first.
    EXPECT_TRUE(testing::eventually([&] { return (failures += failures_posted()) > 0; }));
    EXPECT_EQ(failures, 1) << "failing";
}

// Walks through the folders of PATH, so that tests can be skipped where a program is not
// installed. An unset PATH counts as empty.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        // The last folder has no colon after it, and its end is then the end of the text.
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        std::error_code error;
        // The form with an error code, so a folder that cannot be read counts as a miss and does
        // not throw.
        if (fs::is_regular_file(fs::path(rest.substr(0, colon)) / program, error)) {
            return true;
        }
        // Steps over the folder and its colon, but not beyond the end. "a:b" leaves "b", and "b"
        // leaves nothing, which ends the loop.
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return false;
}

// Runs a program with input on its standard input; what it wrote to standard output.
std::string output_of(const std::vector<std::string>& arguments, const std::string& input = {}) {
    int to_child[2];
    int from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from the first pipe and writes to the second. Its error output is thrown
    // away, so it cannot mix with what is compared.
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Closed after the copies to 0 and 1 are made. If the child kept its own writing end of the
    // input pipe, it would not see the end of its input.
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the call. The list has to end
    // with a null pointer.
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    // The parent now gives up the ends that the child uses. While it held the writing end of the
    // output pipe, the read below would not come to an end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    EXPECT_EQ(::write(to_child[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(to_child[1]);
    // Closing the input above tells the child that nothing more comes. The loop then reads until
    // the child has closed its output.
    std::string output;
    char buffer[4096];
    for (ssize_t count; (count = ::read(from_child[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(from_child[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The message names the second argument, so callers pass a program and at least one argument.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments[1];
    return output;
}

// khard, which reads and writes the same kind of folder, sees what Pelicardia wrote and
// Pelicardia sees what khard wrote.
class ContactManagerKhard : public ContactManagerTest {
protected:
    void SetUp() override {
        if (!on_path("khard")) {
            GTEST_SKIP() << "khard is not installed";
        }
        // The editor is the command "true", which ends at once, so khard does not wait for a
        // person to edit the card.
        write_bytes(m_config, "[addressbooks]\n[[cards]]\npath = " + m_cards.string() +
                                  "\n[general]\neditor = true\nmerge_editor = true\n"
                                  "[vcard]\npreferred_version = 3.0\n");
    }
    std::string khard(const std::vector<std::string>& arguments, const std::string& input = {}) {
        // The configuration comes first, so each call works on the test's folder and not on an
        // address book of the user.
        std::vector<std::string> command{"khard", "-c", m_config.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return output_of(command, input);
    }

    const fs::path m_config = m_folder / "khard.conf";
};

TEST_F(ContactManagerKhard, ListsACardPelicardiaEdited) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal", "TEL;TYPE=HOME:030 1\r\n"));
    // A card of the older version 2.1, so the save is tried on both forms.
    write_card("old.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:uid-old\r\nN:Old;Otto\r\n"
                          "TEL;CELL:0170\r\nEND:VCARD\r\n");
    ContactManager& store = load_store();
    Contact anna = contact_named("Anna Aal");
    // Names outside ASCII show whether the text that was written can be read by another program.
    anna.first_name = u"J\u00fcrgen";
    anna.fields.push_back({u"phone", u"Business", u"030 2"});
    ASSERT_EQ(store.save_contact(contact_named("Anna Aal"), anna), SaveResult::saved);
    Contact otto = contact_named("Otto Old");
    otto.last_name = u"\u00d6lmann";
    ASSERT_EQ(store.save_contact(contact_named("Otto Old"), otto), SaveResult::saved);

    EXPECT_EQ(khard({"list", "--parsable"}),
              "uid-anna\tJ\u00fcrgen Aal\tcards\nuid-old\tOtto \u00d6lmann\tcards\n");
    const std::string phones = khard({"phone", "--parsable"});
    EXPECT_NE(phones.find("030 1\tJ\u00fcrgen Aal\tHOME"), std::string::npos) << phones;
    // khard reads the number with the label "Business" as one of type WORK, so the store's label
    // was turned into the type that other programs know.
    EXPECT_NE(phones.find("030 2\tJ\u00fcrgen Aal\tWORK"), std::string::npos) << phones;
}

// The one card file that the folder gained, by name and text.
std::pair<fs::path, std::string> only_new_card(const fs::path& folder,
                                               const std::set<fs::path>& before) {
    // Compares with the names taken before the contact was added, since the test cannot know the
    // new file's name. If none was added, the empty pair keeps the caller's checks from reading
    // beyond the list.
    std::vector<fs::path> added;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!before.contains(entry.path())) {
            added.push_back(entry.path());
        }
    }
    EXPECT_EQ(added.size(), 1u);
    return added.empty() ? std::pair<fs::path, std::string>{}
                         : std::pair{added[0], read_bytes(added[0])};
}

std::set<fs::path> files_in(const fs::path& folder) {
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.insert(entry.path());
    }
    return files;
}

// A folder of 3.0 cards gets another, for the tools that made them; any other folder a 4.0 one.
TEST_F(ContactManagerTest, ANewContactIsWrittenInTheFolderVersion) {
    write_card("anna.vcf", card("uid-anna", "Anna Aal"));
    write_card("bert.vcf", card("uid-bert", "Bert Berg"));
    Contact contact;
    // A contact with a company alone, whose semicolon would split the value into two parts if it
    // were not escaped.
    contact.company = u"Acme; Sons";
    // Taken before the contact is added, so that the new file can be told from the two old ones.
    const std::set<fs::path> before = files_in(m_cards);
    ASSERT_EQ(load_store().add_contact(contact), SaveResult::saved);
    const auto [path, text] = only_new_card(m_cards, before);
    EXPECT_TRUE(text.starts_with("BEGIN:VCARD\r\nVERSION:3.0\r\n")) << text;
    EXPECT_NE(text.find("\r\nFN:Acme\\; Sons\r\n"), std::string::npos) << text;
    // There is no person's name, but the N line is written with its five empty parts, as version
    // 3.0 requires one.
    EXPECT_NE(text.find("\r\nN:;;;;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nORG:Acme\\; Sons\r\n"), std::string::npos) << text;
    const std::size_t revision = text.find("\r\nREV:");
    ASSERT_NE(revision, std::string::npos) << text;
    // The line break and "REV:" take six characters and the year four, so a date with dashes has
    // its first one at place 10.
    EXPECT_EQ(text[revision + 10], '-') << "3.0 writes the date with dashes: " << text;
    EXPECT_EQ(path.extension(), ".vcf");
}

// A contact of a number alone is named by its number, as other programs need an FN.
TEST_F(ContactManagerTest, ANewContactOfANumberAloneIsNamedByIt) {
    Contact contact;
    contact.fields.push_back({u"phone", u"Home", u"030 1234"});
    follow();
    ASSERT_EQ(m_store->add_contact(contact), SaveResult::saved);
    // The folder was empty, so any file in it is the new one.
    const auto [path, text] = only_new_card(m_cards, {});
    EXPECT_TRUE(text.starts_with("BEGIN:VCARD\r\nVERSION:4.0\r\n")) << text;
    // The number stands in FN, and TEL follows directly, so no empty N line was written in this
    // version.
    EXPECT_NE(text.find("\r\nFN:030 1234\r\nTEL;TYPE=home:030 1234\r\n"), std::string::npos)
        << text;
    const std::vector<std::string> notices = notices_until_quiet();
    // The store does not announce the contact a second time when it finds the file it wrote
    // itself.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with("added ")) << notices[0];
}

TEST_F(ContactManagerKhard, ListsANewContactWithItsNameAndNumber) {
    // The only card is of version 2.1, so the folder does not count as one of 3.0 cards, and the
    // new card is a 4.0 one.
    write_card("old.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:uid-old\r\nN:Old;Otto\r\n"
                          "END:VCARD\r\n");
    ContactManager& store = load_store();
    const std::set<fs::path> before = files_in(m_cards);
    Contact contact;
    contact.first_name = u"J\u00fcrgen";
    contact.last_name = u"M\u00fcller";
    contact.fields.push_back({u"mobile", u"Primary", u"+49 171 1"});
    ASSERT_EQ(store.add_contact(contact), SaveResult::saved);

    const auto [path, text] = only_new_card(m_cards, before);
    EXPECT_TRUE(text.starts_with("BEGIN:VCARD\r\nVERSION:4.0\r\n")) << text;
    // The file is named after the card's UID, so the test can tell the UID from the path.
    EXPECT_NE(text.find("\r\nUID:" + path.stem().string() + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nFN:J\u00fcrgen M\u00fcller\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nN:M\u00fcller;J\u00fcrgen;;;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nREV:"), std::string::npos) << text;
    EXPECT_EQ(khard({"list", "--parsable"}), path.stem().string() +
                                                 "\tJ\u00fcrgen M\u00fcller\tcards\n"
                                                 "uid-old\tOtto Old\tcards\n");
    const std::string phones = khard({"phone", "--parsable"});
    EXPECT_NE(phones.find("+49 171 1\tJ\u00fcrgen M\u00fcller\tcell"), std::string::npos) << phones;
}

TEST_F(ContactManagerKhard, LoadsACardKhardCreated) {
    // khard reads the new contact from its standard input, in the form it would otherwise show in
    // an editor.
    khard({"new", "-a", "cards"}, "First name : J\u00fcrgen\nLast name : M\u00fcller\n"
                                  "Organisation :\n    -\n        - Acme\n        - Sales\n"
                                  "Title : Boss\nPhone :\n    cell : +49 171 1\n"
                                  "    work : 030 2\nEmail :\n    work : j@acme.example\n"
                                  "Webpage : https://acme.example\n");
    load_store();
    ASSERT_EQ(m_listener.contacts.size(), 1u);
    const Contact& contact = m_listener.contacts[0];
    EXPECT_EQ(contact.first_name, u"J\u00fcrgen");
    EXPECT_EQ(contact.last_name, u"M\u00fcller");
    EXPECT_EQ(contact.company, u"Acme");
    // The two parts of the organisation become the company and the department. The order of the
    // list is the store's own, with the details of the job before the numbers.
    EXPECT_EQ(contact.fields, (std::vector<ContactField>{
                                  {u"Department", u"", u"Sales"},
                                  {u"Job Title", u"", u"Boss"},
                                  {u"mobile", u"Primary", u"+49 171 1"},
                                  {u"phone", u"Business", u"030 2"},
                                  {u"e_mail", u"1", u"j@acme.example"},
                                  {u"url", u"Primary", u"https://acme.example"},
                              }));
}

// vdirsyncer keeps the followed folder in step with another one, as it does with a CardDAV
// server: what it brings arrives as one notice per card, and what Pelicardia saves goes back.
class ContactManagerVdirsyncer : public ContactManagerTest {
protected:
    void SetUp() override {
        if (!on_path("vdirsyncer")) {
            GTEST_SKIP() << "vdirsyncer is not installed";
        }
        // vdirsyncer needs both folders to be there before it can pair them.
        fs::create_directories(m_remote);
        const auto storage = [](const std::string& name, const fs::path& path) {
            return "[storage " + name + "]\ntype = \"filesystem\"\npath = \"" + path.string() +
                   "\"\nfileext = \".vcf\"\n";
        };
        // The remote folder takes the place of a server. No rule for conflicts is given, as the
        // test changes a card on one side at a time and syncs in between.
        write_bytes(m_config, "[general]\nstatus_path = \"" + (m_folder / "status").string() +
                                  "\"\n[pair cards]\na = \"remote\"\nb = \"local\"\n"
                                  "collections = null\n" +
                                  storage("remote", m_remote) + storage("local", m_cards));
    }
    void sync() {
        // The pair has to be discovered once before its first sync. The flag keeps later calls
        // from doing it again.
        if (!m_discovered) {
            vdirsyncer("discover");
            m_discovered = true;
        }
        vdirsyncer("sync");
    }
    void vdirsyncer(const std::string& command) {
        // The output is not needed; output_of fails the test if the command does.
        output_of({"vdirsyncer", "--config", m_config.string(), command});
    }
    void write_remote(const std::string& name, const std::string& text) const {
        write_bytes(m_remote / name, text);
    }

    // The entries a listener keeps, by id, from the notices; a notice that would make a second
    // entry for one id, or is about an unknown one, is a failure.
    void apply(const std::vector<std::string>& notices) {
        for (const std::string& notice : notices) {
            std::istringstream words(notice);
            std::string what;
            ContactId id = 0;
            // "added 3 Anna Aal" gives the word, the id 3 and, after the space is skipped, the
            // name. The other notices end after the id and leave the name empty.
            words >> what >> id;
            std::string name;
            std::getline(words >> std::ws, name);
            if (what == "added") {
                // The insertion does nothing if the id is there already, and that is how a card
                // announced twice is found.
                EXPECT_TRUE(m_entries.emplace(id, name).second) << "a second entry: " << notice;
            } else {
                EXPECT_TRUE(m_entries.contains(id)) << "no such entry: " << notice;
            }
            if (what == "removed") {
                m_entries.erase(id);
            }
        }
    }
    // The contacts the listener was given, apart from the sentinels.
    std::map<ContactId, std::string> contacts_heard() const {
        // The sentinels are left out because notices_until_quiet takes their notices away, and so
        // m_entries does not have them. A contact removed later still counts here, so this is
        // meant for the time right after a load.
        std::map<ContactId, std::string> entries;
        for (const Contact& contact : m_listener.contacts) {
            const std::string name =
                platform::utf16_to_utf8(contact.first_name + u" " + contact.last_name);
            if (!name.starts_with("Sentinel")) {
                entries.emplace(contact.id, name);
            }
        }
        return entries;
    }

    const fs::path m_remote = m_folder / "remote";
    const fs::path m_config = m_folder / "vdirsyncer.conf";
    std::map<ContactId, std::string> m_entries;
    bool m_discovered = false;
};

TEST_F(ContactManagerVdirsyncer, SyncedCardsArriveAsOneNoticeEachWithoutDuplicates) {
    write_remote("anna.vcf", card("uid-anna", "Anna Aal"));
    write_remote("berta.vcf", card("uid-berta", "Berta Berg"));
    // Syncs before the store starts, so the first two cards come from the load and only what
    // follows arrives as notices.
    sync();
    follow();
    m_entries = contacts_heard();
    ASSERT_EQ(m_entries.size(), 2u);
    const std::string anna = std::to_string(id_of("Anna Aal"));
    const std::string berta = std::to_string(id_of("Berta Berg"));

    write_remote("carl.vcf", card("uid-carl", "Carl Cole"));
    sync();
    const std::vector<std::string> created = notices_until_quiet();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0].starts_with("added ") && created[0].ends_with(" Carl Cole"))
        << created[0];
    // Besides the exact notice, each step is applied to the entries, so that the sum of all of
    // them can be compared at the end.
    apply(created);

    write_remote("anna.vcf", card("uid-anna", "Anna Aal", "TEL;TYPE=CELL:+44 7700 900101\r\n"));
    sync();
    const std::vector<std::string> changed = notices_until_quiet();
    EXPECT_EQ(changed, (std::vector<std::string>{"changed " + anna}));
    apply(changed);

    fs::remove(m_remote / "berta.vcf");
    sync();
    const std::vector<std::string> removed = notices_until_quiet();
    EXPECT_EQ(removed, (std::vector<std::string>{"removed " + berta}));
    apply(removed);

    // Pelicardia's own save goes out with the next sync and does not come back as a change.
    Contact edited = contact_named("Anna Aal");
    edited.first_name = u"Annika";
    ASSERT_EQ(m_store->save_contact(contact_named("Anna Aal"), edited), SaveResult::saved);
    EXPECT_EQ(notices_until_quiet(), (std::vector<std::string>{"changed " + anna}));
    // A change notice carries no new name, so the test enters it by hand.
    m_entries[edited.id] = "Annika Aal";
    sync();
    EXPECT_NE(read_bytes(m_remote / "anna.vcf").find("FN:Annika Aal"), std::string::npos);
    // Nothing should be heard of Pelicardia's own save after the sync, and silence cannot be
    // waited for. A new card gives a notice to wait for, and it has to be the only one.
    write_remote("dora.vcf", card("uid-dora", "Dora Dorn"));
    sync();
    const std::vector<std::string> after_save = notices_until_quiet();
    ASSERT_EQ(after_save.size(), 1u) << "only the new card";
    EXPECT_TRUE(after_save[0].ends_with(" Dora Dorn")) << after_save[0];
    apply(after_save);

    load_store();
    // The entries built up from notices have to equal what a new store reads from the folder, ids
    // and names alike.
    EXPECT_EQ(m_entries, contacts_heard()) << "the entries are the cards, once each";
}

} // namespace
} // namespace pelicardia
