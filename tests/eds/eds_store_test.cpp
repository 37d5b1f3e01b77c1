// The store over evolution-data-server. Each test runs on a session bus of its own where the
// service starts on demand (private_eds.sh); the test changes the address book through libebook
// as other programs do.

#include "contacts/contact.h"
#include "contacts/services/contact_manager.h"
#include "contacts/services/eds_store.h"
#include "contacts/services/vcard.h"
#include "eds/book.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <libebook/libebook.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using testing::Book;
using testing::card;
using testing::changed_lines;

// Exercises ContactManager inside the test's own process, with Book playing the other program on
// the same address book. The fixture either loads the book once with load_store, or loads it and
// attaches a window with follow, after which changes in the book come back as notices. These reach
// the listener when pump empties the message queue and asks the manager to deliver, so a test that
// expects a notice must keep pumping. The listener turns calls into lines of text, which lets a
// test compare their kind, order and number at once.
constexpr std::uint32_t every_notice = std::numeric_limits<std::uint32_t>::max();

class RecordingListener final : public ContactListener {
public:
    void on_contact_added(ContactManager&, const Contact& contact) override {
        // Gives lines such as "added 7 Anna Aal". A test that cannot know the id of a new contact
        // matches the end of the line.
        calls.push_back("added " + std::to_string(contact.id) + " " +
                        platform::utf16_to_utf8(contact.first_name + u" " + contact.last_name));
        contacts.push_back(contact);
    }
    void on_progress(ContactManager&, int index, int count) override {
        calls.push_back("progress " + std::to_string(index) + "/" + std::to_string(count));
    }
    void on_contact_changed(ContactManager&, ContactId id) override {
        calls.push_back("changed " + std::to_string(id));
    }
    void on_contact_removed(ContactManager&, ContactId id) override {
        calls.push_back("removed " + std::to_string(id));
    }
    // Counted apart from calls, so a test can demand that no contact notice came while the service
    // went away or returned.
    void on_reachable_changed(ContactManager&) override { ++reachable_changes; }

    std::vector<std::string> calls;
    std::vector<Contact> contacts;
    int reachable_changes = 0;
};

std::intptr_t plain_window(platform::WindowHandle window, std::uint32_t message,
                           std::uintptr_t wparam, std::intptr_t lparam) {
    return platform::default_window_procedure(window, message, wparam, lparam);
}

class EdsStoreTest : public ::testing::Test {
protected:
    ~EdsStoreTest() override {
        // The store is attached to a window and goes first. Members are destroyed after this body
        // has run, so without the explicit reset the store would outlive its window and the
        // message queue.
        m_store.reset();
        platform::reset_windows();
        platform::reset_message_queue();
    }

    ContactManager& load_store() {
        // Ends the old store before the new one is made; plain assignment would build the second
        // while the first still lives. A second call thus acts like a new run of the program.
        m_store.reset();
        m_listener.calls.clear();
        m_listener.contacts.clear();
        m_store = std::make_unique<ContactManager>(m_listener, u"eds:");
        m_store->load_contacts();
        return *m_store;
    }
    void follow() {
        load_store();
        platform::register_class({u"EdsTest", plain_window});
        m_window = platform::create_window(u"EdsTest", u"main", 0, 0, 0, 1, 1);
        ASSERT_TRUE(m_store->attach_window(m_window));
        // Drops the lines of the load so that later comparisons see notices alone. The listener's
        // contacts stay, and contact_named still finds what was loaded.
        m_listener.calls.clear();
    }
    void pump() {
        platform::Message message;
        while (platform::peek_message(message)) {
            platform::dispatch_message(message);
        }
        m_store->deliver_notices(every_notice);
    }
    // The notices until a contact added afterwards arrives: nothing else came between.
    std::vector<std::string> notices_until_quiet() {
        // The number keeps a later call from being satisfied by an earlier sentinel: Card1, then
        // Card2. The method relies on notices arriving in the order of the changes, so whatever
        // was changed before the sentinel stands in front of it.
        const std::string sentinel = "Sentinel Card" + std::to_string(++m_sentinels);
        m_book.add(card(sentinel));
        EXPECT_TRUE(testing::eventually([&] {
            pump();
            return !m_listener.calls.empty() && m_listener.calls.back().ends_with(sentinel);
        }));
        std::vector<std::string> notices = m_listener.calls;
        // The last line is the sentinel itself when the wait succeeded. After a timeout the list
        // can be empty, and pop_back on an empty vector is undefined.
        if (!notices.empty()) {
            notices.pop_back();
        }
        m_listener.calls.clear();
        return notices;
    }
    // Searches the copies made when contacts were added; later changes do not update them. A
    // missing name fails the test but returns an empty Contact, so the test runs on.
    Contact contact_named(const std::string& name) {
        for (const Contact& contact : m_listener.contacts) {
            if (platform::utf16_to_utf8(contact.first_name + u" " + contact.last_name) == name) {
                return contact;
            }
        }
        ADD_FAILURE() << "no contact " << name;
        return {};
    }

    testing::TemporaryFolder m_folder; // the ids file
    Book m_book;
    RecordingListener m_listener;
    std::unique_ptr<ContactManager> m_store;
    platform::WindowHandle m_window = 0;
    int m_sentinels = 0;
};

TEST_F(EdsStoreTest, LoadsTheBookWithIdsThatLastAcrossRuns) {
    m_book.add(card("Anna Aal", "TEL;TYPE=CELL:+49 171 1234567\r\n"));
    m_book.add(card("Berta Berg", "EMAIL;TYPE=INTERNET:berta@example.org\r\n"));
    load_store();
    ASSERT_EQ(m_listener.contacts.size(), 2u);
    const Contact anna = contact_named("Anna Aal");
    const Contact berta = contact_named("Berta Berg");
    EXPECT_NE(anna.id, berta.id);
    ASSERT_EQ(anna.fields.size(), 1u);
    EXPECT_EQ(anna.fields[0].value, u"+49 171 1234567");
    ASSERT_EQ(berta.fields.size(), 1u);
    EXPECT_EQ(berta.fields[0].value, u"berta@example.org");
    EXPECT_EQ(std::count_if(m_listener.calls.begin(), m_listener.calls.end(),
                            [](const std::string& call) { return call.starts_with("progress"); }),
              2);

    // A new manager has nothing in memory from the first, so equal ids must come from what was
    // kept outside it.
    load_store();
    EXPECT_EQ(contact_named("Anna Aal").id, anna.id);
    EXPECT_EQ(contact_named("Berta Berg").id, berta.id);
}

TEST_F(EdsStoreTest, AnEditChangesOnlyTheEditedProperty) {
    const std::string uid = m_book.add(card(
        "Anna Aal", "TEL;TYPE=CELL:+49 171 1234567\r\nNOTE:keep me\r\nX-OTHER-APP:its own\r\n"));
    load_store();
    const std::vector<std::string> before = m_book.lines(uid);
    const Contact base = contact_named("Anna Aal");
    Contact edited = base;
    // The card has three extra lines but gives two fields: X-OTHER-APP is not among them, and yet
    // has to survive the save.
    ASSERT_EQ(edited.fields.size(), 2u) << "the number and the note";
    ASSERT_TRUE(is_telephone(edited.fields[0]));
    edited.fields[0].value = u"+49 171 7654321";
    ASSERT_EQ(m_store->save_contact(base, edited), SaveResult::saved);

    const std::vector<std::string> changed = changed_lines(before, m_book.lines(uid));
    // One line also proves that none was added or dropped, because changed_lines returns the whole
    // card when the lengths differ.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_TRUE(changed[0].starts_with("TEL")) << changed[0];
    EXPECT_NE(changed[0].find("+49 171 7654321"), std::string::npos) << changed[0];
}

TEST_F(EdsStoreTest, AnEditOfADetailAnotherProgramChangedKeepsThatProgramsValue) {
    const std::string uid = m_book.add(card("Anna Aal", "TEL;TYPE=CELL:1\r\n"));
    load_store();
    const Contact base = contact_named("Anna Aal");
    m_book.set(uid, E_CONTACT_PHONE_MOBILE, "2");
    Contact edited = base;
    edited.fields[0].value = u"3";
    edited.company = u"Aal & Co";
    // The number was 1 in base, is 2 in the book and 3 in the edit, so the book's 2 stays and the
    // result is conflict. The company was changed on one side alone and is written all the same;
    // conflict does not mean that nothing was saved.
    EXPECT_EQ(m_store->save_contact(base, edited), SaveResult::conflict);
    Contact reread;
    reread.id = base.id;
    ASSERT_TRUE(m_store->reload_contact(reread));
    EXPECT_EQ(reread.company, u"Aal & Co");
    ASSERT_EQ(reread.fields.size(), 1u);
    EXPECT_EQ(reread.fields[0].value, u"2");
}

TEST_F(EdsStoreTest, ChangesOfOtherProgramsArriveAsOneNoticeEach) {
    const std::string anna = m_book.add(card("Anna Aal"));
    const std::string berta = m_book.add(card("Berta Berg"));
    follow();
    const std::string anna_id = std::to_string(contact_named("Anna Aal").id);
    const std::string berta_id = std::to_string(contact_named("Berta Berg").id);
    EXPECT_EQ(notices_until_quiet(), std::vector<std::string>{}) << "the view's first look";

    m_book.set(anna, E_CONTACT_NOTE, "met at the fair");
    EXPECT_EQ(notices_until_quiet(), std::vector<std::string>{"changed " + anna_id});

    m_book.remove(berta);
    EXPECT_EQ(notices_until_quiet(), std::vector<std::string>{"removed " + berta_id});

    m_book.add(card("Carl Cole"));
    const std::vector<std::string> created = notices_until_quiet();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0].ends_with(" Carl Cole")) << created[0];
}

TEST_F(EdsStoreTest, DeletingAndCreatingGoThroughTheBookAndComeBackAsNotices) {
    const std::string anna = m_book.add(card("Anna Aal"));
    follow();
    const ContactId id = contact_named("Anna Aal").id;
    ASSERT_TRUE(m_store->delete_contact(id));
    // The contact has left the book as soon as delete_contact returns. The listener hears of it
    // later, through the same notices as for other programs' changes.
    EXPECT_TRUE(m_book.lines(anna).empty());
    EXPECT_EQ(notices_until_quiet(), std::vector<std::string>{"removed " + std::to_string(id)});
    EXPECT_FALSE(m_store->delete_contact(id));

    Contact added;
    added.first_name = u"Carla";
    added.last_name = u"Cole";
    added.fields.push_back({u"mobile", u"", u"+49 171 5550101"});
    ASSERT_EQ(m_store->add_contact(added), SaveResult::saved);
    const std::vector<std::string> created = notices_until_quiet();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0].starts_with("added ")) << created[0];
    EXPECT_EQ(contact_named("Carla Cole").fields.size(), 1u);
}

TEST_F(EdsStoreTest, ReadsThePhotoTheBookKeeps) {
    // A 2x1 PNG, red and blue.
    const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/"
                            "wEHAAH/4iOeWQAAAABJRU5ErkJggg==";
    m_book.add(card("Anna Aal", "PHOTO;ENCODING=b;TYPE=PNG:" + png + "\r\n"));
    m_book.add(card("Berta Berg"));
    // A synced card can name any file; a device or a file outside the book's folder is no photo.
    const std::filesystem::path outside = m_folder.path() / "outside.png";
    gsize png_size = 0;
    guchar* png_bytes = g_base64_decode(png.c_str(), &png_size);
    // The file holds the same valid PNG as Anna's card, so Dora's photo is refused for where it
    // lies and not for what it contains.
    testing::write_bytes(outside, std::string(reinterpret_cast<const char*>(png_bytes), png_size));
    g_free(png_bytes);
    // Reading this device to its end would never finish.
    m_book.add(card("Carl Cole", "PHOTO;VALUE=uri:file:///dev/zero\r\n"));
    m_book.add(card("Dora Dahl", "PHOTO;VALUE=uri:file://" + outside.string() + "\r\n"));
    load_store();
    const SharedRef<Picture> photo = m_store->read_photo(contact_named("Anna Aal").id, Point{8, 8});
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), (Point{8, 8}));
    for (const char* name : {"Berta Berg", "Carl Cole", "Dora Dahl"}) {
        EXPECT_FALSE(m_store->read_photo(contact_named(name).id, Point{8, 8})) << name;
    }
}

TEST_F(EdsStoreTest, ListsTheAddressBooksWithTheDefaultOne) {
    const std::vector<AddressBook> books = list_address_books();
    const auto system = std::find_if(books.begin(), books.end(), [](const AddressBook& book) {
        return book.uid == "system-address-book";
    });
    ASSERT_NE(system, books.end());
    EXPECT_TRUE(system->is_default);
    EXPECT_TRUE(address_book_service_answers());
}

TEST_F(EdsStoreTest, TheServiceGoneWhileRunningLosesNothingAndCrashesNothing) {
    m_book.add(card("Anna Aal", "TEL;TYPE=CELL:1\r\n"));
    follow();
    const Contact base = contact_named("Anna Aal");
    EXPECT_TRUE(m_store->is_reachable());
    // Returns once the process is gone, but the client may not have noticed yet. The save below is
    // therefore repeated until its result is unreachable; a single try could still give another
    // failure.
    ASSERT_TRUE(testing::kill_service());
    Contact edited = base;
    edited.fields[0].value = u"2";
    // The client hears of it on the GLib thread; until then the save fails for want of an answer.
    EXPECT_TRUE(testing::eventually(
        [&] { return m_store->save_contact(base, edited) == SaveResult::unreachable; }));
    EXPECT_FALSE(m_store->is_read_only(base.id)) << "the edit is not refused before it is tried";
    Contact reread;
    reread.id = base.id;
    EXPECT_FALSE(m_store->reload_contact(reread));
    EXPECT_TRUE(testing::eventually([&] {
        pump();
        return m_listener.reachable_changes == 1;
    })) << "one notice tells that the book is gone";
    EXPECT_FALSE(m_store->is_reachable());
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{});
}

TEST_F(EdsStoreTest, WhenTheServiceIsBackTheBookIsFollowedAgainWithOneNoticeEach) {
    const std::string anna = m_book.add(card("Anna Aal"));
    const std::string berta = m_book.add(card("Berta Berg"));
    follow();
    const ContactId anna_id = contact_named("Anna Aal").id;
    const ContactId berta_id = contact_named("Berta Berg").id;
    ASSERT_TRUE(testing::kill_service());
    // Waits until the store itself has noticed the loss. If the service came back before that, the
    // wait for is_reachable below could pass at once and prove nothing.
    ASSERT_TRUE(testing::eventually([&] {
        pump();
        return !m_store->is_reachable();
    }));
    // Changes go through this new client, since m_book was connected to the killed process. For
    // the same reason the sentinel is added by hand below instead of through notices_until_quiet,
    // which uses m_book.
    Book back; // starts the service again
    ASSERT_TRUE(testing::eventually([&] {
        pump();
        return m_store->is_reachable();
    })) << "the book is read again";
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{}) << "nothing changed meanwhile";
    EXPECT_EQ(m_listener.reachable_changes, 2) << "gone, then back";
    back.set(berta, E_CONTACT_NOTE, "moved");
    back.remove(anna);
    back.add(card("Dora Dahl"));
    back.add(card("Sentinel Card"));
    ASSERT_TRUE(testing::eventually([&] {
        pump();
        return !m_listener.calls.empty() && m_listener.calls.back().ends_with("Sentinel Card");
    }));
    // Four changes, four lines in the order they were made: changed, removed, added, sentinel. The
    // first two carry the ids from before the restart.
    ASSERT_EQ(m_listener.calls.size(), 4U) << ::testing::PrintToString(m_listener.calls);
    EXPECT_EQ(m_listener.calls[0], "changed " + std::to_string(berta_id));
    EXPECT_EQ(m_listener.calls[1], "removed " + std::to_string(anna_id));
    EXPECT_TRUE(m_listener.calls[2].ends_with(" Dora Dahl")) << m_listener.calls[2];
}

TEST(EdsStoreChoice, ABookThatDoesNotExistGivesAnEmptyStore) {
    testing::TemporaryFolder folder;
    RecordingListener listener;
    ContactManager store(listener, u"eds:no-such-book");
    store.load_contacts();
    // Not even a progress line is recorded, and the calls below report failure by their result.
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(store.is_reachable());
    EXPECT_FALSE(store.attach_window(0));
    EXPECT_FALSE(store.delete_contact(1));
}

} // namespace
} // namespace pelicardia
