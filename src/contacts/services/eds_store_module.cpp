#include "contacts/services/eds_store_module.h"

#include "contacts/contact.h"
#include "contacts/date_time.h"
#include "contacts/services/contact_ids.h"
#include "contacts/services/contact_manager.h"
#include "contacts/services/photo_decoder.h"
#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "platform/clock.h"
#include "platform/device_profile.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/runtime_folder.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"
#include "runtime/log.h"
#include "window/window_hook.h"

#include <libebook/libebook.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace pelicardia {

namespace {

// A book of a remote account answers from its cache until it is online: the loader waits only
// briefly for it.
constexpr guint32 connect_wait_seconds = 1;
// A service that answers but never finishes telling the book counts as gone after this.
constexpr guint load_wait_seconds = 30;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;

const char* message_of(const ErrorPtr& error) {
    return error ? error->message : "unknown error";
}

// The query of every contact.
std::string everyone() {
    EBookQuery* query = e_book_query_any_field_contains("");
    const GText text(e_book_query_to_string(query));
    e_book_query_unref(query);
    return text.get();
}

std::string text_of(EContact* contact, EContactField field) {
    const auto* value = static_cast<const char*>(e_contact_get_const(contact, field));
    return value ? value : "";
}

std::string vcard_text(EContact* contact) {
    const GText text(e_vcard_to_string(E_VCARD(contact), EVC_FORMAT_VCARD_30));
    return text.get();
}

// What tells a change of a contact: its lines but REV, in any order, as the view and a read of
// the book may give them differently.
std::size_t hash_of(const Vcard& card) {
    std::vector<std::string> lines;
    for (const VcardProperty& property : card.properties()) {
        if (property.name != "REV") {
            lines.push_back(property.raw);
        }
    }
    std::ranges::sort(lines);
    std::string joined;
    for (const std::string& line : lines) {
        joined += line;
    }
    return std::hash<std::string>{}(joined);
}

std::string id_key(const std::string& uid) {
    return "uid:" + uid;
}

std::u16string ids_path() {
    return platform::data_home() + u"/pelicardia/ids";
}

GObjectPtr<ESourceRegistry> open_registry() {
    GError* error = nullptr;
    GObjectPtr<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &error));
    if (!registry) {
        log() << "EDS: no source registry: " << message_of(ErrorPtr(error)) << "\n";
    }
    return registry;
}

GObjectPtr<ESource> find_book(ESourceRegistry* registry, const std::string& uid) {
    if (uid.empty()) {
        return GObjectPtr<ESource>(e_source_registry_ref_default_address_book(registry));
    }
    GObjectPtr<ESource> source(e_source_registry_ref_source(registry, uid.c_str()));
    if (source && !e_source_has_extension(source.get(), E_SOURCE_EXTENSION_ADDRESS_BOOK)) {
        source.reset();
    }
    return source;
}

// A photo that EDS keeps in a file of its own is a file: URI, in an address book's folder of the
// data folder EDS runs with. Cards come from sync servers too, so only a regular file of a
// photo's size in such a folder is read, never a device or any other file a URI names.
std::optional<std::string> photo_bytes(const VcardProperty& property) {
    if (std::optional<std::string> inline_bytes = decode_binary(property)) {
        return inline_bytes;
    }
    if (!property.value.starts_with("file:")) {
        return std::nullopt;
    }
    const GText path(g_filename_from_uri(property.value.c_str(), nullptr, nullptr));
    if (!path) {
        return std::nullopt;
    }
    constexpr std::uintmax_t largest_photo = std::uintmax_t{32} << 20;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path.get(), error);
    const bool photo = !error && std::filesystem::is_regular_file(file, error) &&
                       std::filesystem::file_size(file, error) <= largest_photo && !error &&
                       file.string().find("/evolution/addressbook/") != std::string::npos;
    if (!photo) {
        log() << "EDS: " << property.value << " is not read as a photo\n";
        return std::nullopt;
    }
    return platform::read_file(platform::utf8_to_utf16(file.string()));
}

// A contact as the view told it, before it joins the known ones.
struct Seen {
    std::string uid;
    Vcard card;
    std::size_t text_hash; // of its vCard, to tell a change
};

using Notice = StoreNotice;

std::vector<AddressBook> read_address_books() {
    std::vector<AddressBook> books;
    if (!address_book_service_answers()) {
        return books;
    }
    const GObjectPtr<ESourceRegistry> registry = open_registry();
    if (!registry) {
        return books;
    }
    const GObjectPtr<ESource> chosen(e_source_registry_ref_default_address_book(registry.get()));
    GList* sources =
        e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_ADDRESS_BOOK);
    for (GList* item = sources; item; item = item->next) {
        auto* source = static_cast<ESource*>(item->data);
        books.push_back({e_source_get_uid(source), e_source_get_display_name(source),
                         chosen && e_source_equal(source, chosen.get())});
    }
    g_list_free_full(sources, g_object_unref);
    return books;
}

} // namespace

// One address book of evolution-data-server. The startup worker connects the client and reads
// the contacts through the view that then brings other programs' changes on the GLib thread,
// which posts its notices to the main window as the folder's watcher does. The known contacts
// and the ids are shared under one lock.
class EdsStore final : public ContactBackend, public WindowHook {
public:
    EdsStore(ContactManager& front, std::string book_uid);
    ~EdsStore() override;

    void load_contacts() override;
    bool attach_window(platform::WindowHandle window) override;
    bool has_changes_pending() const override { return !m_notices.empty(); }
    bool deliver_notices(std::uint32_t milliseconds) override;
    bool reload_contact(Contact& contact) override;
    SaveResult save_contact(const Contact& base, const Contact& edited) override;
    bool is_reachable() const override { return m_reachable && !m_gone; }
    bool is_read_only(ContactId id) const override;
    std::string key_of(ContactId id) const override;
    ContactId find_by_key(const std::string& key) const override;
    std::optional<Vcard> card_of(ContactId id) const override;
    bool delete_contact(ContactId id) override;
    void show_contact(ContactId id) override;
    SaveResult add_contact(const Contact& contact) override;
    SharedRef<Picture> read_photo(ContactId id, Point box, std::stop_token stop) const override;

    std::intptr_t on_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
                             bool& call_previous) override;

private:
    bool connect();
    GObjectPtr<EBookClient> client() const;
    bool start_view();
    void stop_view();
    void reconnect();
    void finish_relook();
    void mark_gone();
    void note_live(const std::string& uid, std::size_t text_hash);
    std::optional<std::string> uid_of(ContactId id) const;
    SaveResult add_card(const std::string& text);
    bool wait_for_first_look();
    void deliver_first_look();
    void note_present(EContact* contact);
    void note_removed(const std::string& uid);
    void post(std::uint32_t message, ContactId id) const;
    void deliver(const Notice& notice);

    static void on_objects_added(EBookClientView*, const GSList* contacts, gpointer self);
    static void on_objects_removed(EBookClientView*, const GSList* uids, gpointer self);
    static void on_complete(EBookClientView*, const GError* error, gpointer self);
    static void on_backend_died(EClient*, gpointer self);
    static void on_name_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_name_vanished(GDBusConnection*, const gchar*, gpointer self);
    SaveResult write_card(const std::string& uid, const Vcard& card);

    ContactManager& m_front;
    const std::string m_book_uid;
    GMainContext* m_context;
    GMainLoop* m_loop;
    mutable std::mutex m_mutex;
    GObjectPtr<EBookClient> m_client; // replaced on the GLib thread when the service is back
    ContactIds m_ids;
    std::map<std::string, ContactId> m_known; // by UID
    std::map<ContactId, std::string> m_uids;
    std::map<std::string, std::size_t> m_text_hashes; // by UID
    GObjectPtr<EBookClientView> m_view;
    std::vector<Seen> m_first_look; // in the view's order
    std::atomic<bool> m_view_complete{false};
    bool m_relooking = false;             // on the GLib thread: the service came back
    bool m_book_missing = false;          // the registry answered without it
    std::atomic<bool> m_reachable{false}; // the book was read
    std::atomic<bool> m_gone{false};      // the service went away since
    platform::WindowHandle m_window = 0;
    NoticeQueue m_notices; // received on the main thread, not yet delivered
    std::jthread m_glib;   // last, so that it ends first
};

EdsStore::EdsStore(ContactManager& front, std::string book_uid)
    : m_front(front), m_book_uid(std::move(book_uid)), m_context(g_main_context_new()),
      m_loop(g_main_loop_new(m_context, FALSE)), m_ids(ids_path()) {}

EdsStore::~EdsStore() {
    if (m_glib.joinable()) {
        g_main_context_invoke(
            m_context,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_glib.join();
    }
    stop_view();
    if (m_client) {
        g_signal_handlers_disconnect_by_data(m_client.get(), this);
    }
    m_client.reset();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

// The client belongs to the GLib thread's context, where its signals arrive.
bool EdsStore::connect() {
    const GObjectPtr<ESourceRegistry> registry = open_registry();
    const GObjectPtr<ESource> source = registry ? find_book(registry.get(), m_book_uid) : nullptr;
    if (!source) {
        log() << "EDS: no address book '" << m_book_uid << "'\n";
        m_book_missing = registry != nullptr;
        return false;
    }
    GError* error = nullptr;
    g_main_context_push_thread_default(m_context);
    EClient* client =
        e_book_client_connect_sync(source.get(), connect_wait_seconds, nullptr, &error);
    g_main_context_pop_thread_default(m_context);
    if (!client) {
        log() << "EDS: the address book cannot be opened: " << message_of(ErrorPtr(error)) << "\n";
        return false;
    }
    g_signal_connect(client, "backend-died", G_CALLBACK(on_backend_died), this);
    const std::lock_guard lock(m_mutex);
    if (m_client) {
        g_signal_handlers_disconnect_by_data(m_client.get(), this);
    }
    m_client.reset(E_BOOK_CLIENT(client));
    return true;
}

GObjectPtr<EBookClient> EdsStore::client() const {
    const std::lock_guard lock(m_mutex);
    return GObjectPtr<EBookClient>(m_client ? E_BOOK_CLIENT(g_object_ref(m_client.get()))
                                            : nullptr);
}

// A view of the whole book on the calling thread's default context, where its signals arrive.
bool EdsStore::start_view() {
    stop_view();
    m_view_complete = false;
    EBookClientView* view = nullptr;
    GError* error = nullptr;
    if (e_book_client_get_view_sync(client().get(), everyone().c_str(), &view, nullptr, &error)) {
        m_view.reset(view);
        g_signal_connect(view, "objects-added", G_CALLBACK(on_objects_added), this);
        g_signal_connect(view, "objects-modified", G_CALLBACK(on_objects_added), this);
        g_signal_connect(view, "objects-removed", G_CALLBACK(on_objects_removed), this);
        g_signal_connect(view, "complete", G_CALLBACK(on_complete), this);
        e_book_client_view_start(view, &error);
    }
    const ErrorPtr failure(error);
    if (failure) {
        log() << "EDS: the address book cannot be read: " << message_of(failure) << "\n";
        stop_view();
    }
    return !failure;
}

void EdsStore::stop_view() {
    if (m_view) {
        g_signal_handlers_disconnect_by_data(m_view.get(), this);
        e_book_client_view_stop(m_view.get(), nullptr);
        m_view.reset();
    }
}

// The contacts come from the view that follows the book from then on, so that nothing changes
// unseen between loading and following. Its first look is iterated here until it is complete.
void EdsStore::load_contacts() {
    if (!connect()) {
        return;
    }
    g_main_context_push_thread_default(m_context);
    const bool complete = start_view() && wait_for_first_look();
    if (!complete) {
        stop_view(); // the book counts as not answering
        m_first_look.clear();
    }
    g_main_context_pop_thread_default(m_context);
    m_reachable = complete;
    deliver_first_look();
}

// Until the view's first look is complete, the service goes or the wait runs out.
bool EdsStore::wait_for_first_look() {
    bool timed_out = false;
    GSource* timeout = g_timeout_source_new_seconds(load_wait_seconds);
    g_source_set_callback(
        timeout,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out, nullptr);
    g_source_attach(timeout, m_context);
    while (!m_view_complete && !m_gone && !timed_out) {
        g_main_context_iteration(m_context, TRUE);
    }
    g_source_destroy(timeout);
    g_source_unref(timeout);
    if (timed_out) {
        log() << "EDS: the address book did not finish loading\n";
    }
    return m_view_complete && !m_gone;
}

void EdsStore::deliver_first_look() {
    const int count = static_cast<int>(m_first_look.size());
    for (int index = 0; index < count; ++index) {
        const Seen& seen = m_first_look[static_cast<std::size_t>(index)];
        Contact contact = read_contact(seen.card);
        contact.key_hash = hash_of_key(id_key(seen.uid));
        {
            const std::lock_guard lock(m_mutex);
            contact.id = m_ids.id_for(id_key(seen.uid));
            if (contact.id == 0 || m_uids.contains(contact.id)) {
                continue;
            }
            m_known[seen.uid] = contact.id;
            m_uids[contact.id] = seen.uid;
            m_text_hashes[seen.uid] = seen.text_hash;
        }
        m_front.listener().on_contact_added(m_front, contact);
        m_front.listener().on_progress(m_front, index, count);
    }
    m_first_look.clear();
    const std::lock_guard lock(m_mutex);
    m_ids.save();
}

// The service's bus name tells when it goes and when it is back; a book the registry does not
// know has nothing to follow.
bool EdsStore::attach_window(platform::WindowHandle window) {
    if (m_book_missing) {
        return false;
    }
    m_window = window;
    attach_hook(window);
    m_glib = std::jthread([this] {
        g_main_context_push_thread_default(m_context);
        const guint watch = g_bus_watch_name(G_BUS_TYPE_SESSION, address_book_service,
                                             G_BUS_NAME_WATCHER_FLAGS_NONE, on_name_appeared,
                                             on_name_vanished, this, nullptr);
        g_main_loop_run(m_loop);
        g_bus_unwatch_name(watch);
        g_main_context_pop_thread_default(m_context);
    });
    return true;
}

void EdsStore::on_name_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* store = static_cast<EdsStore*>(self);
    if (!store->is_reachable()) {
        store->reconnect();
    }
}

void EdsStore::on_name_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<EdsStore*>(self)->mark_gone();
}

// The book is read again through a new view; its first look is then compared with what was
// known.
void EdsStore::reconnect() {
    log() << "EDS: the address book service is back\n";
    m_first_look.clear();
    m_relooking = connect() && start_view();
}

// What changed while the service was away arrives as ordinary notices.
void EdsStore::finish_relook() {
    m_relooking = false;
    {
        const std::lock_guard lock(m_mutex);
        std::set<std::string> uids;
        for (const Seen& seen : m_first_look) {
            uids.insert(seen.uid);
            note_live(seen.uid, seen.text_hash);
        }
        for (auto known = m_known.begin(); known != m_known.end();) {
            if (uids.contains(known->first)) {
                ++known;
                continue;
            }
            post(contact_deleted_message, known->second);
            m_uids.erase(known->second);
            m_text_hashes.erase(known->first);
            known = m_known.erase(known);
        }
        m_ids.save();
    }
    m_first_look.clear();
    m_gone = false;
    m_reachable = true;
    post(contact_store_reachable_message, 0);
}

void EdsStore::mark_gone() {
    if (!m_gone.exchange(true) && m_window != 0) {
        post(contact_store_reachable_message, 0);
    }
}

void EdsStore::on_objects_added(EBookClientView*, const GSList* contacts, gpointer self) {
    for (const GSList* item = contacts; item; item = item->next) {
        static_cast<EdsStore*>(self)->note_present(static_cast<EContact*>(item->data));
    }
}

void EdsStore::on_objects_removed(EBookClientView*, const GSList* uids, gpointer self) {
    for (const GSList* item = uids; item; item = item->next) {
        static_cast<EdsStore*>(self)->note_removed(static_cast<const char*>(item->data));
    }
}

void EdsStore::on_complete(EBookClientView*, const GError*, gpointer self) {
    auto* store = static_cast<EdsStore*>(self);
    if (store->m_relooking) {
        store->finish_relook();
    }
    store->m_view_complete = true;
}

void EdsStore::on_backend_died(EClient*, gpointer self) {
    log() << "EDS: the address book service is gone\n";
    static_cast<EdsStore*>(self)->mark_gone();
}

// Until the first look is complete the view tells what there is (a contact added meanwhile
// perhaps twice); after it, what changes. Notices are posted under the lock, so that they
// arrive in the order the view told them.
void EdsStore::note_present(EContact* contact) {
    const std::string uid = text_of(contact, E_CONTACT_UID);
    if (uid.empty()) {
        return;
    }
    std::optional<Vcard> card = Vcard::parse(vcard_text(contact));
    if (!card) {
        return;
    }
    const std::size_t text_hash = hash_of(*card);
    if (!m_view_complete) {
        std::erase_if(m_first_look, [&](const Seen& seen) { return seen.uid == uid; });
        m_first_look.push_back({uid, std::move(*card), text_hash});
        return;
    }
    const std::lock_guard lock(m_mutex);
    note_live(uid, text_hash);
    m_ids.save();
}

// Under the lock.
// A contact told again as it was known is no change.
void EdsStore::note_live(const std::string& uid, std::size_t text_hash) {
    const std::size_t known_hash = std::exchange(m_text_hashes[uid], text_hash);
    if (const auto known = m_known.find(uid); known != m_known.end()) {
        if (known_hash != text_hash) {
            post(contact_changed_message, known->second);
        }
        return;
    }
    const ContactId id = m_ids.id_for(id_key(uid));
    if (id == 0 || m_uids.contains(id)) {
        return;
    }
    m_known[uid] = id;
    m_uids[id] = uid;
    post(contact_created_message, id);
}

void EdsStore::note_removed(const std::string& uid) {
    if (!m_view_complete) {
        std::erase_if(m_first_look, [&](const Seen& seen) { return seen.uid == uid; });
        return;
    }
    const std::lock_guard lock(m_mutex);
    const auto known = m_known.find(uid);
    if (known == m_known.end()) {
        return;
    }
    post(contact_deleted_message, known->second);
    m_uids.erase(known->second);
    m_text_hashes.erase(uid);
    m_known.erase(known);
}

void EdsStore::post(std::uint32_t message, ContactId id) const {
    platform::post_message(m_window, message, static_cast<std::uintptr_t>(id), 0);
}

std::string EdsStore::key_of(ContactId id) const {
    const std::optional<std::string> uid = uid_of(id);
    return uid ? id_key(*uid) : std::string();
}

ContactId EdsStore::find_by_key(const std::string& key) const {
    const std::lock_guard lock(m_mutex);
    const std::optional<ContactId> id = m_ids.find(key);
    return id && m_uids.contains(*id) ? *id : 0;
}

std::optional<std::string> EdsStore::uid_of(ContactId id) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_uids.find(id);
    return found == m_uids.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<Vcard> EdsStore::card_of(ContactId id) const {
    const std::optional<std::string> uid = uid_of(id);
    const GObjectPtr<EBookClient> book = client();
    if (!uid || !book) {
        return std::nullopt;
    }
    EContact* contact = nullptr;
    GError* error = nullptr;
    if (!e_book_client_get_contact_sync(book.get(), uid->c_str(), &contact, nullptr, &error)) {
        log() << "EDS: contact " << *uid << " cannot be read: " << message_of(ErrorPtr(error))
              << "\n";
        return std::nullopt;
    }
    const GObjectPtr<EContact> held(contact);
    return Vcard::parse(vcard_text(contact));
}

bool EdsStore::reload_contact(Contact& contact) {
    const std::optional<Vcard> card = card_of(contact.id);
    if (!card) {
        return false;
    }
    const std::optional<std::string> uid = uid_of(contact.id);
    reread_contact(contact, *card, uid ? hash_of_key(id_key(*uid)) : contact.key_hash);
    return true;
}

// The contact as the book holds it now, with only the edited properties replaced; the service
// sets REV itself.
SaveResult EdsStore::save_contact(const Contact& base, const Contact& edited) {
    const std::optional<std::string> uid = uid_of(edited.id);
    std::optional<Vcard> card = card_of(edited.id);
    if (!card) {
        return m_gone ? SaveResult::unreachable : SaveResult::failed;
    }
    const CardChanges changes =
        changes_to_write(edited_details(base), read_details(*card), edited_details(edited));
    const std::string before = card->text();
    write_details(*card, changes.write);
    if (card->text() != before) {
        if (const SaveResult written = write_card(*uid, *card); written != SaveResult::saved) {
            return written;
        }
    }
    if (changes.conflicts.empty()) {
        return SaveResult::saved;
    }
    log() << "EDS: contact " << *uid << " was changed by another program, its change stays\n";
    m_front.listener().on_contact_changed(m_front, edited.id);
    return SaveResult::conflict;
}

SaveResult EdsStore::write_card(const std::string& uid, const Vcard& card) {
    if (is_read_only(0)) {
        return SaveResult::read_only;
    }
    const GObjectPtr<EContact> contact(
        e_contact_new_from_vcard_with_uid(card.text().c_str(), uid.c_str()));
    GError* error = nullptr;
    if (e_book_client_modify_contact_sync(client().get(), contact.get(), E_BOOK_OPERATION_FLAG_NONE,
                                          nullptr, &error)) {
        return SaveResult::saved;
    }
    const ErrorPtr failure(error);
    log() << "EDS: contact " << uid << " not saved: " << message_of(failure) << "\n";
    if (m_gone) {
        return SaveResult::unreachable;
    }
    return g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_PERMISSION_DENIED)
               ? SaveResult::no_permission
               : SaveResult::failed;
}

// A book whose service is gone cannot tell; the save that follows says why it fails.
bool EdsStore::is_read_only(ContactId) const {
    const GObjectPtr<EBookClient> book = client();
    return book && !m_gone && e_client_is_readonly(E_CLIENT(book.get()));
}

// The view's removal notice takes the entry away.
bool EdsStore::delete_contact(ContactId id) {
    const std::optional<std::string> uid = uid_of(id);
    const GObjectPtr<EBookClient> book = client();
    if (!uid || !book) {
        return false;
    }
    GError* error = nullptr;
    if (!e_book_client_remove_contact_by_uid_sync(book.get(), uid->c_str(),
                                                  E_BOOK_OPERATION_FLAG_NONE, nullptr, &error)) {
        log() << "EDS: contact " << *uid << " not removed: " << message_of(ErrorPtr(error)) << "\n";
        return false;
    }
    return true;
}

// The desktop's application for vCards gets a copy of the contact in the runtime folder.
void EdsStore::show_contact(ContactId id) {
    const std::optional<Vcard> card = card_of(id);
    const std::string folder = platform::runtime_folder();
    if (!card || folder.empty()) {
        return;
    }
    const std::u16string path =
        platform::utf8_to_utf16(folder + "/pelicardia-" + std::to_string(id) + ".vcf");
    if (platform::replace_file(path, card->text())) {
        platform::start_process(platform::read_device_profile().opener, {path});
    }
}

// It arrives with the view's creation notice.
// The book keeps vCard 3.0; it arrives as a new contact through the view.
SaveResult EdsStore::add_contact(const Contact& contact) {
    std::optional<Vcard> card = Vcard::parse("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + new_card_uid() +
                                             "\r\nN:;;;;\r\nEND:VCARD\r\n");
    if (!card) {
        fatal_error(u"EdsStore::add_contact()", u"the new card does not parse");
    }
    write_new_card(*card, contact);
    write_revision(*card, DateTime::now_utc().fields());
    return add_card(card->text());
}

SaveResult EdsStore::add_card(const std::string& text) {
    const GObjectPtr<EBookClient> book = client();
    if (!book) {
        return SaveResult::unreachable;
    }
    const GObjectPtr<EContact> contact(e_contact_new_from_vcard(text.c_str()));
    gchar* uid = nullptr;
    GError* error = nullptr;
    if (!e_book_client_add_contact_sync(book.get(), contact.get(), E_BOOK_OPERATION_FLAG_NONE, &uid,
                                        nullptr, &error)) {
        const ErrorPtr failure(error);
        log() << "EDS: the new contact is not written: " << message_of(failure) << "\n";
        if (m_gone) {
            return SaveResult::unreachable;
        }
        return g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_PERMISSION_DENIED)
                   ? SaveResult::no_permission
                   : SaveResult::failed;
    }
    g_free(uid);
    return SaveResult::saved;
}

SharedRef<Picture> EdsStore::read_photo(ContactId id, Point box, std::stop_token stop) const {
    const std::optional<Vcard> card = card_of(id);
    return card ? first_photo(*card, box, stop, photo_bytes) : SharedRef<Picture>();
}

std::intptr_t EdsStore::on_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t,
                                   bool&) {
    if (message == contact_created_message || message == contact_deleted_message ||
        message == contact_changed_message || message == contact_store_reachable_message) {
        m_notices.push({message, static_cast<ContactId>(wparam)});
    }
    return 0;
}

bool EdsStore::deliver_notices(std::uint32_t milliseconds) {
    return m_notices.deliver(milliseconds, [this](const Notice& notice) { deliver(notice); });
}

void EdsStore::deliver(const Notice& notice) {
    ContactListener& listener = m_front.listener();
    if (notice.message == contact_created_message) {
        Contact contact;
        contact.id = notice.id;
        reload_contact(contact);
        listener.on_contact_added(m_front, contact);
    } else if (notice.message == contact_deleted_message) {
        listener.on_contact_removed(m_front, notice.id);
    } else if (notice.message == contact_store_reachable_message) {
        listener.on_reachable_changed(m_front);
    } else {
        listener.on_contact_changed(m_front, notice.id);
    }
}

namespace {

std::unique_ptr<ContactBackend> make_store(ContactManager& front, std::string book_uid) {
    return std::make_unique<EdsStore>(front, std::move(book_uid));
}

} // namespace

} // namespace pelicardia

extern "C" const pelicardia::EdsStoreModule* pelicardia_eds_store_module() {
    static const pelicardia::EdsStoreModule module{pelicardia::read_address_books,
                                                   pelicardia::make_store};
    return &module;
}
