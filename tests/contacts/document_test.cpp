/*
 * Drives a Document through the notices of its contact store and call log, and checks its views,
 * its links from calls to contacts, the favorites file and the notices it sends on. DocumentTest
 * mostly plays the store itself: it hands over contacts with ids of its own choice, which have no
 * card on disk, and writes real cards only where the store must read or delete one.
 * FolderFavoritesTest loads real folders one after the other to see which favorites last from one
 * Document to the next. In both, loading ends with finish_loading(), which sorts the views; before
 * that, contacts stay in the order of their arrival.
 */
#include "contacts/document.h"

#include "contacts/favorites.h"
#include "platform/text.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using Ids = std::vector<ContactId>;

// The caller picks the id, and the store knows nothing of it. A later on_contact_changed() for
// such a contact therefore finds no card to read.
Contact person(ContactId id, std::u16string first, std::u16string last,
               std::vector<ContactField> fields = {}) {
    Contact contact;
    contact.id = id;
    contact.first_name = std::move(first);
    contact.last_name = std::move(last);
    contact.fields = std::move(fields);
    return contact;
}

// The second value is the label that a linked call takes over, so tests can tell a match on this
// field from one on a home number.
ContactField mobile(std::u16string number) {
    return {u"mobile", u"Primary", std::move(number)};
}
ContactField home(std::u16string number) {
    return {u"phone", u"Home", std::move(number)};
}

// Keeps order and repeats, so a comparison checks the place of each entry and also favorites
// listed twice.
Ids ids(const Document::View& view) {
    Ids result;
    for (const ContactEntry* entry : view) {
        result.push_back(entry->contact.id);
    }
    return result;
}

CallRecord call_from(std::u16string number) {
    CallRecord record;
    record.number = std::move(number);
    return record;
}

// Which flags each notice set, in the order they came.
struct Notice {
    bool list = false;
    bool calls = false;
    bool contact = false;
    bool favorites = false;
    // Lets whole lists of notices be compared, so that a missing, extra or swapped notice fails as
    // well as a wrong flag.
    bool operator==(const Notice&) const = default;
};
constexpr Notice list_notice{.list = true};
constexpr Notice calls_notice{.calls = true};
constexpr Notice contact_notice{.contact = true};
constexpr Notice favorites_notice{.favorites = true};
using Notices = std::vector<Notice>;

// Is told of refreshes from its construction on, with no separate call to register, so it needs a
// live Document. take() hands over the notices and empties the list; a test calls it after its
// preparations to see only what follows.
class Recorder : public DocumentObserver {
public:
    void on_document_refresh(const DocumentEvent& event) override {
        m_notices.push_back({event.list, event.calls, event.contact, event.favorites});
    }
    Notices take() { return std::exchange(m_notices, {}); }

private:
    Notices m_notices;
};

class DocumentTest : public ::testing::Test {
protected:
    // The zone and the contacts folder are in place before the Document is made, and the observer
    // comes after the document it listens to.
    DocumentTest() {
        m_environment.set("TZ", "UTC");
        std::filesystem::create_directories(m_folder / "contacts");
        m_document = std::make_unique<Document>(files());
        m_observer = std::make_unique<Recorder>();
    }
    ~DocumentTest() override {
        // The observer goes while its document still exists. The folder and the environment, being
        // members, outlast both.
        m_observer.reset();
        m_document.reset();
    }

    DocumentFiles files() const {
        return {m_folder.file("contacts"), m_folder.file("records.db"),
                m_folder.file("favorites.xml"), u""};
    }
    Document& document() { return *m_document; }
    Recorder& observer() { return *m_observer; }

    // Calls the handler of the store's notice directly, so no card is written or read.
    void add(const Contact& contact) { document().on_contact_added(document().store(), contact); }
    // Contacts as the startup worker delivers them, then the end of loading.
    void load(const std::vector<Contact>& contacts) {
        for (const Contact& contact : contacts) {
            add(contact);
        }
        document().restore_sorting(SortingMode::last_name);
        document().finish_loading();
        observer().take();
    }
    // Reads the file back from disk, to compare what was saved with what the favorites view shows.
    Ids favorites_file() const {
        Ids ids;
        for (const FavoriteRef& favorite : read_favorites(m_folder.file("favorites.xml"))) {
            ids.push_back(favorite.id);
        }
        return ids;
    }
    // Each line of the body has to bring its own line end. The stream is a temporary, so the file
    // is closed and complete when the statement ends.
    void write_card(const std::string& name, const std::string& body) {
        std::ofstream(m_folder / "contacts" / name) << "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                                    << body << "END:VCARD\r\n";
    }

    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<Recorder> m_observer;
};

TEST_F(DocumentTest, ASecondDocumentEndsTheProgram) {
    // In this style the child process runs the test again from its start, fixture included, so it
    // too holds a first Document when it tries to make the second.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Document second(files()), ::testing::ExitedWithCode(70),
                "Gluck: Singleton is already instantiated @ Singleton::Singleton\\(\\)");
}

TEST_F(DocumentTest, WhileLoadingContactsKeepTheirOrderOfArrivalAndNobodyIsTold) {
    add(person(1, u"Zoe", u"Adams"));
    add(person(2, u"Anna", u"Berg"));
    // Has the same name as contact 2, so the order of these two is left open below and only the
    // ends of the list are checked.
    add(person(3, u"Anna", u"Berg"));
    add(person(4, u"Anna", u"Adams"));
    EXPECT_EQ(ids(document().all()), (Ids{1, 2, 3, 4}));
    EXPECT_EQ(observer().take(), Notices{});

    // While loading, this only sets the mode. finish_loading() does the sorting and sends a single
    // notice for all the contacts.
    document().restore_sorting(SortingMode::first_name);
    EXPECT_EQ(ids(document().all()), (Ids{1, 2, 3, 4}));
    document().finish_loading();
    const Ids sorted = ids(document().all());
    EXPECT_EQ(sorted.front(), 4);
    EXPECT_EQ(sorted.back(), 1);
    EXPECT_EQ(observer().take(), Notices{list_notice});
}

TEST_F(DocumentTest, ViewsFollowTheSortingMode) {
    // The three contacts are named so that each mode gives another order: by company, for example,
    // Aaa, Acme and Zeta put them as 3, 2, 1.
    Contact zoe = person(1, u"Zoe", u"Adams");
    zoe.company = u"Zeta";
    Contact anna = person(2, u"Anna", u"Zander");
    anna.company = u"Acme";
    Contact carl = person(3, u"Carl", u"Moss");
    carl.company = u"Aaa";
    load({zoe, anna, carl});
    document().add_favorite(1);
    document().add_favorite(2);
    observer().take();
    const struct {
        SortingMode mode;
        Ids all;
        Ids favorites;
    } cases[] = {
        {SortingMode::first_name, {2, 3, 1}, {2, 1}},
        {SortingMode::last_name, {1, 3, 2}, {1, 2}},
        {SortingMode::company, {3, 2, 1}, {2, 1}},
    };
    for (const auto& row : cases) {
        document().set_sorting(row.mode);
        EXPECT_EQ(document().sorting(), row.mode);
        EXPECT_EQ(ids(document().all()), row.all) << static_cast<int>(row.mode);
        EXPECT_EQ(ids(document().favorites()), row.favorites) << static_cast<int>(row.mode);
        EXPECT_EQ(observer().take(), Notices{list_notice});
    }
}

TEST_F(DocumentTest, AContactAddedLaterGoesAfterItsEquals) {
    load({person(1, u"Anna", u"Berg"), person(2, u"Carl", u"Berg")});
    add(person(3, u"Anna", u"Berg"));
    // The newcomer goes behind contact 1, which has the same name, and before Carl, so the list is
    // not sorted again in a way that could swap equals.
    EXPECT_EQ(ids(document().all()), (Ids{1, 3, 2}));
    EXPECT_EQ(observer().take(), Notices{list_notice});
}

TEST_F(DocumentTest, ACreationNoticeForAKnownIdChangesThatEntry) {
    load({person(1, u"Anna", u"Berg"), person(2, u"Carl", u"Berg")});
    document().add_favorite(1);
    document().on_call_added(document().call_log(), call_from(u"111"));
    // The id is known, so the entry is updated in place of a second one being made: it moves
    // behind Carl and keeps its mark as a favorite.
    add(person(1, u"Anna", u"Zander", {mobile(u"111")}));
    EXPECT_EQ(ids(document().all()), (Ids{2, 1}));
    EXPECT_EQ(document().find_entry(1)->contact.last_name, u"Zander");
    EXPECT_TRUE(document().find_entry(1)->favorite);
    EXPECT_EQ(ids(document().favorites()), Ids{1});
    // The call came before the contact had this number. Calls already listed are not matched
    // again.
    EXPECT_EQ(document().recent_calls().front().contact, nullptr);
    observer().take();

    // This time the contact moves to the front. The notice about the contact comes before the one
    // about the list.
    add(person(1, u"Anna", u"Adams"));
    EXPECT_EQ(ids(document().all()), (Ids{1, 2}));
    EXPECT_EQ(observer().take(), (Notices{contact_notice, list_notice}));
}

TEST_F(DocumentTest, AChangedContactMovesInTheAllViewButNotInTheFavorites) {
    write_card("anna.vcf", "UID:anna\r\nN:Adams;Anna;;;\r\nFN:Anna Adams\r\n");
    write_card("carl.vcf", "UID:carl\r\nN:Berg;Carl;;;\r\nFN:Carl Berg\r\n");
    // This test needs real cards, because on_contact_changed() passes only an id and the document
    // reads the new data from the store.
    document().store().load_contacts();
    document().restore_sorting(SortingMode::last_name);
    document().finish_loading();
    // The store gives out the ids, so the test takes them from the sorted view, where Adams stands
    // before Berg.
    const Ids loaded = ids(document().all());
    ASSERT_EQ(loaded.size(), 2u);
    const ContactId anna = loaded[0];
    const ContactId carl = loaded[1];
    document().add_favorite(anna);
    document().add_favorite(carl);
    observer().take();

    write_card("anna.vcf", "UID:anna\r\nN:Zander;Anna;;;\r\nFN:Anna Zander\r\n");
    document().on_contact_changed(document().store(), anna);
    EXPECT_EQ(document().find_entry(anna)->contact.last_name, u"Zander");
    // The sort keys must be made anew with the name; old keys would leave the entry in its former
    // place.
    EXPECT_EQ(document().find_entry(anna)->keys,
              make_sort_keys(person(anna, u"Anna", u"Zander"), NameOrder()));
    EXPECT_EQ(ids(document().all()), (Ids{carl, anna}));
    // Zander now sorts after Berg, yet the favorites keep the order they had until they are sorted
    // again.
    EXPECT_EQ(ids(document().favorites()), (Ids{anna, carl}));
    EXPECT_EQ(observer().take(), (Notices{contact_notice, list_notice}));
}

TEST_F(DocumentTest, AChangeThatCannotBeReadKeepsTheDataAndStillTells) {
    load({person(1, u"Anna", u"Berg", {mobile(u"111")}), person(2, u"Carl", u"Berg")});
    // The store has no card for id 1, so nothing can be read. The entry keeps its name and
    // numbers, and observers still get both notices.
    document().on_contact_changed(document().store(), 1);
    EXPECT_EQ(document().find_entry(1)->contact.first_name, u"Anna");
    EXPECT_EQ(primary_number(document().find_entry(1)->numbers), u"111");
    EXPECT_EQ(ids(document().all()), (Ids{1, 2}));
    EXPECT_EQ(observer().take(), (Notices{contact_notice, list_notice}));
}

TEST_F(DocumentTest, AChangedContactLosesItsCallsForGood) {
    load({person(1, u"Anna", u"Berg", {mobile(u"+49 171 1234567")})});
    // The country code and the leading zero are two ways to write the same number, and they count
    // as equal.
    document().on_call_added(document().call_log(), call_from(u"0171 1234567"));
    ASSERT_EQ(document().recent_calls().front().contact, document().find_entry(1));
    document().on_contact_changed(document().store(), 1);
    // The change cuts the links of the calls already listed, even though the contact still has the
    // number. Only a call that arrives later is linked to it.
    EXPECT_EQ(document().recent_calls().front().contact, nullptr);
    document().on_call_added(document().call_log(), call_from(u"0171 1234567"));
    EXPECT_EQ(document().recent_calls().front().contact, document().find_entry(1));
    EXPECT_EQ(document().recent_calls().back().contact, nullptr);
}

TEST_F(DocumentTest, ARemovedFavoriteLeavesEveryViewButStaysInTheFile) {
    // Contact 1 stands in the file twice, so its removal has to take out both entries of the view.
    std::ofstream(m_folder / "favorites.xml") << "<fs><f id='1'/><f id='2'/><f id='1'/></fs>";
    add(person(1, u"Anna", u"Berg", {mobile(u"111")}));
    add(person(2, u"Carl", u"Berg"));
    document().load_favorites();
    document().finish_loading();
    document().on_call_added(document().call_log(), call_from(u"111"));
    observer().take();

    document().on_contact_removed(document().store(), 1);
    EXPECT_EQ(document().find_entry(1), nullptr);
    EXPECT_EQ(ids(document().all()), Ids{2});
    EXPECT_EQ(ids(document().favorites()), Ids{2});
    EXPECT_EQ(document().recent_calls().front().contact, nullptr);
    // The file still names the removed contact twice, in sorted order, while the view has lost it.
    // The next write, caused by removing favorite 2, takes the list from the view and so drops
    // both.
    EXPECT_EQ(favorites_file(), (Ids{1, 1, 2}));
    EXPECT_EQ(observer().take(), (Notices{contact_notice, list_notice}));

    document().remove_favorite(2);
    EXPECT_EQ(favorites_file(), Ids{});
}

TEST_F(DocumentTest, NoticesForUnknownIdsAreIgnored) {
    load({person(1, u"Anna", u"Berg")});
    document().on_contact_changed(document().store(), 9);
    document().on_contact_removed(document().store(), 9);
    document().add_favorite(9);
    document().remove_favorite(9);
    document().remove_favorite(1); // known, but not a favorite
    EXPECT_EQ(ids(document().all()), Ids{1});
    EXPECT_EQ(ids(document().favorites()), Ids{});
    EXPECT_EQ(observer().take(), Notices{});
    // None of these calls may write favorites, so the file is not even created.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "favorites.xml"));
}

TEST_F(DocumentTest, FavoritesAreWrittenInTheirSortedPlaceAndOnlyAddingTells) {
    load({person(1, u"Anna", u"Berg"), person(2, u"Carl", u"Adams"), person(3, u"Dora", u"Cole")});
    document().add_favorite(3);
    document().add_favorite(1);
    // Sorted by last name, Berg comes before Cole although it was added second. Adams then goes
    // before both.
    EXPECT_EQ(favorites_file(), (Ids{1, 3}));
    document().add_favorite(2);
    EXPECT_EQ(favorites_file(), (Ids{2, 1, 3}));
    EXPECT_TRUE(document().find_entry(2)->favorite);
    EXPECT_EQ(observer().take(), (Notices{favorites_notice, favorites_notice, favorites_notice}));

    document().remove_favorite(1);
    EXPECT_FALSE(document().find_entry(1)->favorite);
    EXPECT_EQ(favorites_file(), (Ids{2, 3}));
    // Removing a favorite saves the file but sends no notice, so whoever asks for it has to update
    // its own display.
    EXPECT_EQ(observer().take(), Notices{});
    document().add_favorite(1);
    EXPECT_EQ(observer().take(), Notices{favorites_notice});
}

TEST_F(DocumentTest, AFavoriteAddedTwiceIsListedTwice) {
    load({person(1, u"Anna", u"Berg")});
    document().add_favorite(1);
    // Repeats are not filtered out, neither in the view nor in the file. A caller that wants each
    // contact once has to check the entry's favorite mark first.
    document().add_favorite(1);
    EXPECT_EQ(ids(document().favorites()), (Ids{1, 1}));
    EXPECT_EQ(favorites_file(), (Ids{1, 1}));
}

TEST_F(DocumentTest, LoadingFavoritesKeepsFileOrderUntilTheViewsAreSorted) {
    std::ofstream(m_folder / "favorites.xml")
        << "<fs><f id='2'/><f id='7'/><f id=' 1x'/><f id='2'/></fs>";
    add(person(1, u"Anna", u"Adams"));
    add(person(2, u"Carl", u"Berg"));
    document().load_favorites();
    EXPECT_EQ(ids(document().favorites()), (Ids{2, 1, 2}));
    EXPECT_TRUE(document().find_entry(1)->favorite);
    EXPECT_EQ(observer().take(), Notices{});
    document().restore_sorting(SortingMode::last_name);
    document().finish_loading();
    EXPECT_EQ(ids(document().favorites()), (Ids{1, 2, 2}));
}

TEST_F(DocumentTest, AMissingOrBrokenFavoritesFileGivesNoFavorites) {
    for (const char* text : {"", "<fs><f id='1'>", "<other><f id='1'/></other>"}) {
        std::ofstream(m_folder / "favorites.xml") << text;
        // The contact exists, so an empty list comes from the file and not from an unknown id.
        // From the second round on, the id is known and the entry is only updated.
        add(person(1, u"Anna", u"Adams"));
        document().load_favorites();
        EXPECT_EQ(ids(document().favorites()), Ids{}) << text;
    }
}

TEST_F(DocumentTest, ACallLinksToTheFirstContactOfTheListThatOwnsItsNumber) {
    // Both contacts own a number ending in 1234567. Contact 1 arrived first but stands second in
    // the view, which tells the two orders apart.
    load({person(1, u"Zoe", u"Zander", {home(u"+49 30 1234567")}),
          person(2, u"Anna", u"Adams", {mobile(u"030 1234567"), home(u"555")})});
    ASSERT_EQ(ids(document().all()), (Ids{2, 1}));
    document().on_call_added(document().call_log(), call_from(u"1234567"));
    document().on_call_added(document().call_log(), call_from(u"555"));
    document().on_call_added(document().call_log(), call_from(u"999"));
    const auto& calls = document().recent_calls();
    ASSERT_EQ(calls.size(), 3u);
    // The newest call is at the front, so the indexes run against the order in which the calls
    // were added.
    EXPECT_EQ(calls[0].record.number, u"999");
    EXPECT_EQ(calls[0].contact, nullptr);
    EXPECT_EQ(calls[0].record.number_label, u"");
    EXPECT_EQ(calls[1].contact, document().find_entry(2));
    // The label comes from the field that matched: 555 is Anna's home number, though her first
    // field is a mobile one.
    EXPECT_EQ(calls[1].record.number_label, u"Home");
    // The order of arrival decides, not the sorted view, so the call goes to contact 1.
    EXPECT_EQ(calls[2].contact, document().find_entry(1));
    EXPECT_EQ(calls[2].record.number_label, u"Home");
    EXPECT_EQ(observer().take(), (Notices{calls_notice, calls_notice, calls_notice}));
}

TEST_F(DocumentTest, TheCallLogFillsTheRecentCallsNewestFirst) {
    load({person(1, u"Anna", u"Adams", {mobile(u"+49 171 1234567")})});
    {
        sqlite3* database = nullptr;
        sqlite3_open((m_folder / "records.db").c_str(), &database);
        // The second row has no time of answer, which makes an incoming call a missed one. The
        // first lasts from 09:00:00 to 09:01:05, the 65 seconds checked below.
        sqlite3_exec(database,
                     "CREATE TABLE 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,'answered' "
                     "BLOB,'end' BLOB,'inbound' INTEGER,'protocol' TEXT,'start' BLOB,'target' "
                     "TEXT);"
                     "INSERT INTO calls (answered, 'end', inbound, start, target) VALUES"
                     " ('2026-12-20T09:00:00Z', '2026-12-20T09:01:05Z', 1,"
                     "  '2026-12-20T09:00:00Z', '0171 1234567'),"
                     " (NULL, '2026-12-20T10:00:00Z', 1, '2026-12-20T10:00:00Z', '999');",
                     nullptr, nullptr, nullptr);
        // Closed before the call log runs, so that it finds the rows complete and no connection of
        // the test in its way.
        sqlite3_close(database);
    }
    document().call_log().run();
    const auto& calls = document().recent_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].record.number, u"999");
    EXPECT_EQ(calls[0].record.direction, CallDirection::Missed);
    EXPECT_EQ(calls[1].contact, document().find_entry(1));
    EXPECT_EQ(calls[1].record.number_label, u"Primary");
    EXPECT_EQ(calls[1].record.duration, 65);
}

TEST_F(DocumentTest, DeletingAContactWaitsForTheStoresNotice) {
    write_card("anna.vcf", "UID:anna\r\nN:Adams;Anna;;;\r\nFN:Anna Adams\r\n");
    document().store().load_contacts();
    document().finish_loading();
    ASSERT_EQ(document().all().size(), 1u);
    const ContactId anna = document().all().front()->contact.id;
    document().delete_contact(anna);
    // The card is gone at once, but the entry stays until the store reports the removal. Code that
    // calls delete_contact() must not expect the view to have changed on return.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "contacts" / "anna.vcf"));
    EXPECT_NE(document().find_entry(anna), nullptr);
}

TEST_F(DocumentTest, NoticesReachTheirEntryAmongManyAsContactsComeAndGo) {
    std::vector<Contact> contacts;
    // The numbers run from 5550001 to 5550100. Adding 100 to the id gives each last name three
    // digits, so Name101 to Name200 sort as text in the order of their ids.
    for (ContactId id = 1; id <= 100; ++id) {
        const std::u16string number =
            u"+49 30 " + platform::utf8_to_utf16(std::to_string(5550000 + id));
        contacts.push_back(person(id, u"Anna",
                                  u"Name" + platform::utf8_to_utf16(std::to_string(id + 100)),
                                  {home(number)}));
    }
    load(contacts);
    // One contact leaves, one is changed and one returns under its former id, so the count is 100
    // again. Any lookup by id or by number has to follow all three steps.
    document().on_contact_removed(document().store(), 50);
    document().on_contact_added(document().store(),
                                person(70, u"Xaver", u"Aaron", {mobile(u"0171 7777777")}));
    document().on_contact_added(document().store(), person(50, u"Berta", u"Zuse"));

    ASSERT_EQ(document().all().size(), 100u);
    // Aaron sorts before all the numbered names and Zuse after them, so the two changed contacts
    // end up at the ends.
    EXPECT_EQ(document().all().front()->contact.id, 70);
    EXPECT_EQ(document().all().back()->contact.id, 50);
    EXPECT_EQ(document().find_entry(50)->contact.first_name, u"Berta");
    EXPECT_EQ(document().find_entry(70)->contact.last_name, u"Aaron");
    // Checks a neighbor of the changed entry, which would show a lookup that had slipped by one
    // place.
    EXPECT_EQ(document().find_entry(71)->contact.last_name, u"Name171");
    EXPECT_EQ(document().find_entry(101), nullptr);

    document().on_call_added(document().call_log(), call_from(u"030 5550070"));
    // The new data replaces the numbers instead of adding to them, so the old one must no longer
    // find the contact.
    EXPECT_EQ(document().recent_calls().front().contact, nullptr) << "70's old number";
    document().on_call_added(document().call_log(), call_from(u"+49 171 7777777"));
    EXPECT_EQ(document().recent_calls().front().contact, document().find_entry(70));
    document().on_call_added(document().call_log(), call_from(u"030 5550050"));
    EXPECT_EQ(document().recent_calls().front().contact, nullptr) << "50 went and came without it";
    document().on_call_added(document().call_log(), call_from(u"030 5550099"));
    EXPECT_EQ(document().recent_calls().front().contact, document().find_entry(99));
    EXPECT_EQ(document().recent_calls().front().record.number_label, u"Home");
}

// Matching asks the contacts in the order they came, also when an earlier one got the number
// later.
TEST_F(DocumentTest, ANumberGivenToAnEarlierContactLaterIsItsFirst) {
    load({person(1, u"Anna", u"Berg"), person(2, u"Carl", u"Cole", {home(u"030 1234567")})});
    // Contact 1 gets the number after contact 2 but arrived before it. A lookup that kept owners
    // in the order in which they got the number would choose contact 2.
    document().on_contact_added(document().store(),
                                person(1, u"Anna", u"Berg", {mobile(u"+49 30 1234567")}));
    document().on_call_added(document().call_log(), call_from(u"030 1234567"));
    EXPECT_EQ(document().recent_calls().front().contact, document().find_entry(1));
    // The label also shows the owner: contact 1 has it as a mobile number, contact 2 as a home
    // number.
    EXPECT_EQ(document().recent_calls().front().record.number_label, u"Primary");
}

// Changes that leave the list of favorites as the file has it do not write the file again;
// its bytes, a comment included, stay.
TEST_F(DocumentTest, TheFavoritesFileIsWrittenOnlyWhenItsListChanges) {
    const std::string written = "<fs><!-- another program's --><f id='1'/><f id='2'/></fs>";
    testing::write_bytes(m_folder / "favorites.xml", written);
    add(person(1, u"Anna", u"Adams"));
    add(person(2, u"Carl", u"Berg"));
    add(person(3, u"Dora", u"Cole"));
    document().load_favorites();
    document().restore_sorting(SortingMode::last_name);
    document().finish_loading();

    // Contact 3 is no favorite, so its move to the front of the full list does not concern the
    // file.
    document().on_contact_added(document().store(), person(3, u"Dora", u"Aal"));
    // A favorite changes its name but still sorts after contact 1, which leaves the list as 1, 2.
    document().on_contact_added(document().store(), person(2, u"Carl", u"Zorn"));
    document().on_contact_changed(document().store(), 1);
    document().on_contact_removed(document().store(), 3);
    EXPECT_EQ(testing::read_bytes(m_folder / "favorites.xml"), written);

    // From here on the list does change, and reading the file back shows that these changes are
    // saved.
    document().remove_favorite(2);
    EXPECT_EQ(favorites_file(), Ids{1});
    document().add_favorite(2);
    EXPECT_EQ(favorites_file(), (Ids{1, 2}));
}

// Destroys another observer from within its own notice, while the document is still going through
// its observers.
class Leaver : public DocumentObserver {
public:
    std::unique_ptr<Recorder> next;
    void on_document_refresh(const DocumentEvent&) override { next.reset(); }
};

TEST_F(DocumentTest, ObserversAreToldInOrderAndMayGoMeanwhile) {
    Leaver leaver;
    // Made after the leaver and before the last observer, so it disappears just when its turn
    // would come.
    leaver.next = std::make_unique<Recorder>();
    Recorder last;
    document().set_sorting(SortingMode::first_name);
    EXPECT_EQ(leaver.next, nullptr);
    EXPECT_EQ(observer().take(), Notices{list_notice});
    document().set_sorting(SortingMode::first_name);
    // The round goes on past the vanished observer, so the last one hears of both calls. The
    // second call sends a notice although the mode is the same.
    EXPECT_EQ(last.take().size(), 2u);
}

// Documents on real folders of one data home, one at a time, with the older file of favorites by
// id at favorites.xml.
class FolderFavoritesTest : public ::testing::Test {
protected:
    void write_card(const std::string& folder, const std::string& name, const std::string& body) {
        std::filesystem::create_directories(m_folder / folder);
        std::ofstream(m_folder / folder / name) << "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                                << body << "END:VCARD\r\n";
    }
    void open(const std::string& folder, bool with_older_file = true) {
        // The old document must be gone before the new one is made, since only one may exist.
        // Assigning alone would construct the second while the first still lives.
        m_document.reset();
        m_document = std::make_unique<Document>(
            DocumentFiles{m_folder.file(folder), m_folder.file("records.db"),
                          folder_favorites_file(m_folder.file(folder)),
                          with_older_file ? m_folder.file("favorites.xml") : u""});
        m_document->store().load_contacts();
        // Comes after the contacts, because each favorite is looked up among those already loaded.
        m_document->load_favorites();
        m_document->restore_sorting(SortingMode::first_name);
        m_document->finish_loading();
    }
    // The store gives out the ids, so tests ask for a card by its first name after opening the
    // folder. If there is none, the test fails and gets 0.
    ContactId id_of(const std::u16string& first_name) const {
        for (const ContactEntry* entry : m_document->all()) {
            if (entry->contact.first_name == first_name) {
                return entry->contact.id;
            }
        }
        ADD_FAILURE() << "no card of that name";
        return 0;
    }
    // Names are compared instead of ids, so the result can be checked across folders and openings.
    std::vector<std::u16string> favorite_names() const {
        std::vector<std::u16string> names;
        for (const ContactEntry* entry : m_document->favorites()) {
            names.push_back(entry->contact.first_name);
        }
        return names;
    }
    std::string own_file(const std::string& folder) const {
        return testing::read_bytes(
            std::filesystem::path(folder_favorites_file(m_folder.file(folder))));
    }

    testing::TemporaryFolder m_folder;
    std::unique_ptr<Document> m_document;
};

using Names = std::vector<std::u16string>;

TEST_F(FolderFavoritesTest, EachFolderKeepsItsOwnFavorites) {
    for (const std::string folder : {"home", "work"}) {
        // This card has no UID, so its favorite is stored under the name of the file, while Bob's
        // card is stored under its UID.
        write_card(folder, "anna.vcf", "N:Berg;Anna;;;\r\nFN:Anna Berg\r\n");
        write_card(folder, "bob.vcf", "UID:b-1\r\nN:Stone;Bob;;;\r\nFN:Bob Stone\r\n");
    }
    open("home");
    m_document->add_favorite(id_of(u"Anna"));
    open("work");
    EXPECT_EQ(favorite_names(), Names{});
    m_document->add_favorite(id_of(u"Bob"));
    // Opening the first folder again shows that its favorites were saved and that those of the
    // other folder did not replace them.
    open("home");
    EXPECT_EQ(favorite_names(), Names{u"Anna"});
    EXPECT_NE(own_file("home").find("key=\"file:anna.vcf\""), std::string::npos)
        << own_file("home");
    open("work");
    EXPECT_EQ(favorite_names(), Names{u"Bob"});
    EXPECT_NE(own_file("work").find("key=\"uid:b-1\""), std::string::npos) << own_file("work");
    EXPECT_NE(folder_favorites_file(m_folder.file("home")),
              folder_favorites_file(m_folder.file("work")));
    // A slash at the end of the path must not lead to a different favorites file for the same
    // folder.
    EXPECT_EQ(folder_favorites_file(m_folder.file("home")),
              folder_favorites_file(m_folder.file("home") + u"/"));
}

// The key names the card; the id counts only in a file without keys.
TEST_F(FolderFavoritesTest, AKeyFindsItsCardWhateverIdTheFileHolds) {
    write_card("home", "anna.vcf", "N:Berg;Anna;;;\r\n");
    write_card("home", "bob.vcf", "UID:b-1\r\nN:Stone;Bob;;;\r\n");
    // Opened once only to learn the id that Anna's card gets.
    open("home");
    // The first entry has a wrong id but Bob's key and must find Bob. The second has Anna's id but
    // a key no card has, and must find nobody.
    const std::string text = "<fs><f id='777' key='uid:b-1'/><f id='" +
                             std::to_string(id_of(u"Anna")) + "' key='uid:elsewhere'/></fs>";
    testing::write_bytes(std::filesystem::path(folder_favorites_file(m_folder.file("home"))), text);
    open("home");
    EXPECT_EQ(favorite_names(), Names{u"Bob"});
}

TEST_F(FolderFavoritesTest, TheOlderFileMovesOnceWithTheFavoritesOfThisFolder) {
    write_card("home", "anna.vcf", "UID:a-1\r\nN:Berg;Anna;;;\r\n");
    write_card("home", "carl.vcf", "N:Ames;Carl;;;\r\n");
    write_card("home", "dora.vcf", "N:Diaz;Dora;;;\r\n");
    // Opened without the older file, so that the ids can be learned before the move takes place.
    open("home", false);
    const std::string older = "<fs><f id='" + std::to_string(id_of(u"Carl")) +
                              "'/><f id='9999'/><f id='" + std::to_string(id_of(u"Anna")) +
                              "'/></fs>";
    // Taken now, while the document is open, for the second part of the test.
    const std::string dora = "<fs><f id='" + std::to_string(id_of(u"Dora")) + "'/></fs>";
    testing::write_bytes(m_folder / "favorites.xml", older);

    open("home");
    EXPECT_EQ(favorite_names(), (Names{u"Anna", u"Carl"}));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "favorites.xml"));
    // The older file is renamed and keeps its bytes, including id 9999, which matched no card and
    // is left out of the folder's own file.
    EXPECT_EQ(testing::read_bytes(m_folder / "favorites.xml.moved"), older);
    EXPECT_NE(own_file("home").find("key=\"uid:a-1\""), std::string::npos) << own_file("home");
    EXPECT_NE(own_file("home").find("key=\"file:carl.vcf\""), std::string::npos);
    EXPECT_EQ(own_file("home").find("9999"), std::string::npos);

    // Once: an older file that turns up again is not read.
    testing::write_bytes(m_folder / "favorites.xml", dora);
    open("home");
    EXPECT_EQ(favorite_names(), (Names{u"Anna", u"Carl"}));
    // The file also stays where it is, so it is neither read nor renamed a second time.
    EXPECT_EQ(testing::read_bytes(m_folder / "favorites.xml"), dora);
}

// The opener records the path it was given; khard stands for the program that receives the file.
TEST_F(FolderFavoritesTest, ShareWritesTheOneCardToDownloadsForTheOpener) {
    // write_card() adds only the first BEGIN and the last END, so the body closes one card and
    // opens another. That puts two contacts in one file, of which only Bob may be shared.
    write_card("home", "pair.vcf",
               "UID:anna\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bob\r\nN:Stone/Ames;Bob;;;\r\n"
               "FN:Bob Stone\r\nTEL;TYPE=CELL:+49 171 2\r\n");
    const std::filesystem::path opened = m_folder / "opened";
    // The script writes to a .part file and then renames it, so the file the test waits for is
    // complete as soon as it exists. printf adds no line end, which allows comparing the exact
    // path.
    testing::write_bytes(m_folder / "opener",
                         "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + ".part'\nmv '" +
                             opened.string() + ".part' '" + opened.string() + "'\n");
    std::filesystem::permissions(m_folder / "opener", std::filesystem::perms::owner_all);
    testing::Environment environment;
    environment.set("PELICARDIA_OPENER", (m_folder / "opener").string());
    environment.set("XDG_DOWNLOAD_DIR", (m_folder / "Downloads").string());
    open("home");

    ASSERT_TRUE(m_document->share_contact(id_of(u"Bob")));
    // The name comes from the N line, not from FN, and its slash becomes an underscore, as it
    // would otherwise name a subfolder.
    const std::filesystem::path shared = m_folder / "Downloads" / "Bob Stone_Ames.vcf";
    // Only the file name is altered: inside the card the slash and each line stay as they were.
    EXPECT_EQ(testing::read_bytes(shared),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bob\r\nN:Stone/Ames;Bob;;;\r\n"
              "FN:Bob Stone\r\nTEL;TYPE=CELL:+49 171 2\r\nEND:VCARD\r\n");
    // The opener runs as a process of its own and may finish after share_contact() has returned,
    // so the test waits for its result.
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(opened); }));
    EXPECT_EQ(testing::read_bytes(opened), shared.string());
    EXPECT_FALSE(m_document->share_contact(4711));

    // Runs only where khard is installed; elsewhere the test ends with the checks above.
    if (std::filesystem::exists("/usr/bin/khard")) {
        testing::write_bytes(
            m_folder / "khard.conf",
            "[addressbooks]\n[[shared]]\npath = " + (m_folder / "Downloads").string() +
                "\n[general]\neditor = true\nmerge_editor = true\n");
        const std::string command =
            "khard -c '" + (m_folder / "khard.conf").string() + "' list --parsable 2>/dev/null";
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string listed;
        char buffer[256];
        // Reads until fread() returns 0, so the output may be longer than the buffer.
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
            listed.append(buffer, read);
        }
        // The columns are the UID, the name with its slash intact, and the address book named in
        // the configuration. A single line means that Anna's card was not shared along with Bob's.
        EXPECT_EQ(listed, "bob\tBob Stone/Ames\tshared\n");
    }
}

} // namespace
} // namespace pelicardia
