#pragma once

#include "contacts/contact.h"
#include "contacts/favorites.h"
#include "contacts/name_order.h"
#include "contacts/number_match.h"
#include "contacts/search_index.h"
#include "contacts/services/call_log.h"
#include "contacts/services/card_exchange.h"
#include "contacts/services/contact_manager.h"
#include "contacts/services/phone_service.h"
#include "contacts/telephone_numbers.h"
#include "runtime/singleton.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia {

struct ContactEntry {
    // Its fields only while it is the open entry (Document::open_entry): the lists, the search
    // and call matching read only its names and what is made of them.
    Contact contact;
    SortKeys keys;            // made again whenever contact is replaced
    SearchKeys search;        // made again whenever contact is replaced
    TelephoneNumbers numbers; // made again whenever contact is replaced
    std::uint32_t place = 0;  // in the entry list: an entry that came later has a higher one
    bool favorite = false;
};

// One telephone number of an entry, by its number key packed into a number.
struct NumberOwner {
    std::uint32_t key = 0;
    ContactEntry* entry = nullptr;
};

struct CallEntry {
    CallRecord record;
    ContactEntry* contact = nullptr; // the contact the call came from, if any
};

// What changed: each notice sets exactly the flags of its cause.
struct DocumentEvent {
    bool list = false;          // the all view
    bool calls = false;         // the recent calls
    bool contact = false;       // a contact's data, or a contact went
    bool favorites = false;     // the favorites view gained an entry
    bool action_failed = false; // a call, message, mail or web page did not reach its handler
    // With list, when one entry came, changed or went: its keys before (none when it came) and
    // after (none when it went). With neither, any part of the all view may have changed.
    const SortKeys* keys_before = nullptr;
    const SortKeys* keys_after = nullptr;
};

// Follows the Document from construction to destruction. Only while a Document exists.
class DocumentObserver {
public:
    virtual ~DocumentObserver();
    virtual void on_document_refresh(const DocumentEvent& event);

protected:
    DocumentObserver();
    DocumentObserver(const DocumentObserver&) = delete;
    DocumentObserver& operator=(const DocumentObserver&) = delete;
};

// Where the Document finds its data.
struct DocumentFiles {
    std::u16string contacts_folder;
    std::u16string calls_database;
    std::u16string favorites; // of this contacts folder alone
    // An older file of favorites by id, moved into favorites once while that does not exist.
    std::u16string moved_favorites;
};

// The device profile's contact folder (evolution-data-server's default address book when none is
// given and its service answers) and call history, the folder's own favorites file and the older
// one that default_favorites_file chooses for the running program.
DocumentFiles default_document_files();

// The program's one model of its data: every contact of the store, the all and favorites views
// ordered by the sorting mode, and the recent calls matched to contacts. Screens read it and
// follow it as observers; everything runs on the main thread except the startup worker's
// loading, which comes before any observer exists.
class Document : public Singleton<Document>,
                 public ContactListener,
                 public CallLogListener,
                 public PhoneListener {
public:
    using View = std::vector<ContactEntry*>;

    explicit Document(DocumentFiles files = default_document_files());
    ~Document() override;

    const View& all() const { return m_all; }
    const View& favorites() const { return m_favorites; }
    const std::deque<CallEntry>& recent_calls() const { return m_recent_calls; }
    SortingMode sorting() const { return m_sorting; }
    ContactEntry* find_entry(ContactId id);
    // The entry a card shows, its fields read whole from its card now; it stays whole until
    // another entry is opened. Null when there is no such entry.
    ContactEntry* open_entry(ContactId id);
    const SearchIndex& search_index() const { return m_search_index; }

    ContactManager& store() { return m_store; }
    const ContactManager& store() const { return m_store; }
    CallLog& call_log() { return m_call_log; }

    // Takes the saved mode at startup; the views are sorted by finish_loading.
    void restore_sorting(SortingMode mode) { m_sorting = mode; }
    void finish_loading();
    void set_sorting(SortingMode mode);
    // Names sort and group in the order of this ICU locale (the root order when it is empty or
    // unknown); every contact's keys are made again and the views sorted.
    void set_name_order(const std::string& locale);
    void add_favorite(ContactId id);
    void remove_favorite(ContactId id);
    void load_favorites();
    void save_favorites();
    // The store's deletion notice removes the entry afterwards.
    void delete_contact(ContactId id);

    // A failed action comes back as a notice once this window is attached.
    void attach_actions_window(platform::WindowHandle window) { m_phone.attach_window(window); }
    bool make_call(std::u16string_view number);
    void send_email(std::u16string_view address);
    void send_sms(std::u16string_view number);
    void open_url(std::u16string_view url);
    // Writes the contact's card as one .vcf file to the user's download folder and hands it to
    // the opener; false when there was no card to write or it could not be written.
    bool share_contact(ContactId id);
    // Writes every card as one file, contacts.vcf in the user's download folder, replaced
    // atomically; its path, or nothing when it could not be written.
    std::optional<std::u16string> export_contacts();
    // Adds the cards of the files (UTF-8 paths) to the contacts folder, as the command line's
    // import does; the store's notices bring them in.
    ImportReport import_files(const std::vector<std::string>& files);
    void show_address(std::u16string_view address);

    void on_contact_added(ContactManager& store, const Contact& contact) override;
    void on_progress(ContactManager& store, int index, int count) override;
    void on_contact_changed(ContactManager& store, ContactId id) override;
    void on_contact_removed(ContactManager& store, ContactId id) override;
    void on_reachable_changed(ContactManager& store) override;

    void on_call_added(CallLog& log, const CallRecord& record) override;
    void on_readable_changed(CallLog& log) override;

    void on_action_failed() override;

private:
    friend class DocumentObserver;

    void index_numbers(ContactEntry& entry);
    void unindex_numbers(const ContactEntry& entry);
    void sort_numbers();
    void sort_ids();
    using EntriesById = std::vector<std::pair<ContactId, std::list<ContactEntry>::iterator>>;
    // The place of id in m_by_id, or where it would go.
    EntriesById::iterator id_place(ContactId id);
    void match_call(CallEntry& call);
    void insert_sorted(View& view, ContactEntry& entry) const;
    void sort(View& view) const;
    std::vector<FavoriteRef> favorites_to_load();
    void replace_contact(ContactEntry& entry, const Contact& contact);
    void detach(ContactEntry& entry);
    void refile(ContactEntry& entry);
    void notify(const DocumentEvent& event);

    const DocumentFiles m_files;
    std::vector<DocumentObserver*> m_observers;
    std::list<ContactEntry> m_entries; // in arrival order; an entry never moves
    std::uint32_t m_next_place = 0;
    ContactEntry* m_open = nullptr; // the one entry that holds all its fields
    // The first entry of each id, by id; while loading only appended, and sorted when read.
    EntriesById m_by_id;
    bool m_ids_sorted = true;
    // The entries with a telephone field of each number key, by key and then in entry-list
    // order, each entry once under a key: a caller's number is asked only of them. One flat
    // table, since every contact has a few; while loading, owners are only appended, and the
    // table is sorted when it is read.
    std::vector<NumberOwner> m_by_number;
    bool m_numbers_sorted = true;
    std::vector<FavoriteRef> m_favorites_in_file; // as last read or written
    View m_all;
    View m_favorites;
    bool m_loading = true;
    std::deque<CallEntry> m_recent_calls; // newest first
    SortingMode m_sorting = static_cast<SortingMode>(3);
    std::unique_ptr<NameOrder> m_name_order;
    SearchIndex m_search_index;
    const NumberMatch m_number_match; // in the region of the user's locale
    ContactManager m_store;
    CallLog m_call_log;
    OpenerPhoneService m_phone;
};

} // namespace pelicardia
