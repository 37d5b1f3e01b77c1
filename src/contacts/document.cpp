#include "contacts/document.h"

#include "contacts/favorites.h"
#include "contacts/services/card_exchange.h"
#include "contacts/services/eds_store.h"
#include "platform/device_profile.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/locale.h"
#include "runtime/log.h"
#include "runtime/paths.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace pelicardia {

namespace {

void erase_first(Document::View& view, const ContactEntry* entry) {
    const auto position = std::find(view.begin(), view.end(), entry);
    if (position != view.end()) {
        view.erase(position);
    }
}

// The contact's name as a file name: nothing that would make it a path, a hidden file or
// another line.
std::u16string shared_file_name(const Contact& contact) {
    std::u16string name = contact.first_name;
    if (!contact.last_name.empty()) {
        name += (name.empty() ? u"" : u" ") + contact.last_name;
    }
    if (name.empty()) {
        name = contact.company;
    }
    std::ranges::replace_if(
        name, [](char16_t unit) { return unit < u' ' || unit == u'/'; }, u'_');
    while (name.starts_with(u'.')) {
        name.erase(0, 1);
    }
    return (name.empty() ? u"contact" : name) + u".vcf";
}

// The number key as a number: its digits, and its length, which tells "0123" from "123".
std::uint32_t packed_number_key(std::u16string_view number) {
    const std::u16string digits = number_key(number);
    std::uint32_t value = 0;
    for (const char16_t digit : digits) {
        value = value * 10 + static_cast<std::uint32_t>(digit - u'0');
    }
    return value * 8 + static_cast<std::uint32_t>(digits.size());
}

// The packed keys of the numbers, each once.
std::vector<std::uint32_t> number_keys(const TelephoneNumbers& numbers) {
    std::vector<std::uint32_t> keys;
    for (const TelephoneNumbers::Number& number : numbers.list()) {
        keys.push_back(packed_number_key(number.value));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// By key, then in entry-list order.
bool owner_precedes(const NumberOwner& a, const NumberOwner& b) {
    return a.key != b.key ? a.key < b.key : a.entry->place < b.entry->place;
}

// What an entry keeps of a contact that no card shows.
Contact resident_part(const Contact& contact) {
    Contact part;
    part.id = contact.id;
    part.key_hash = contact.key_hash;
    part.first_name = contact.first_name;
    part.last_name = contact.last_name;
    part.company = contact.company;
    part.photo = contact.photo;
    return part;
}

} // namespace

DocumentObserver::DocumentObserver() {
    Document::instance().m_observers.push_back(this);
}

DocumentObserver::~DocumentObserver() {
    if (Document::exists()) {
        std::erase(Document::instance().m_observers, this);
    }
}

void DocumentObserver::on_document_refresh(const DocumentEvent&) {}

// Without a chosen store, the desktop's own address book when its service answers.
DocumentFiles default_document_files() {
    platform::DeviceProfile profile = platform::read_device_profile();
    if (!profile.contacts_given && address_book_service_answers()) {
        profile.contacts_folder = u"eds:";
    }
    std::u16string favorites = folder_favorites_file(profile.contacts_folder);
    return {std::move(profile.contacts_folder), std::move(profile.calls_database),
            std::move(favorites), default_favorites_file(app_path())};
}

Document::Document(DocumentFiles files)
    : m_files(std::move(files)), m_name_order(std::make_unique<NameOrder>()),
      m_number_match(NumberMatch::region_of_locale(platform::telephone_locale_name())),
      m_store(*this, m_files.contacts_folder), m_call_log(*this, m_files.calls_database),
      m_phone(*this) {}

Document::~Document() = default;

// Of entries with one id, the first to come keeps it.
void Document::sort_ids() {
    if (m_ids_sorted) {
        return;
    }
    std::stable_sort(m_by_id.begin(), m_by_id.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto duplicates =
        std::unique(m_by_id.begin(), m_by_id.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; });
    m_by_id.erase(duplicates, m_by_id.end());
    m_by_id.shrink_to_fit();
    m_ids_sorted = true;
}

Document::EntriesById::iterator Document::id_place(ContactId id) {
    sort_ids();
    return std::lower_bound(
        m_by_id.begin(), m_by_id.end(), id,
        [](const auto& known, ContactId wanted) { return known.first < wanted; });
}

ContactEntry* Document::find_entry(ContactId id) {
    const auto found = id_place(id);
    return found == m_by_id.end() || found->first != id ? nullptr : &*found->second;
}

// A card that cannot be read now (its address book's service gone) shows the numbers the entry
// keeps, so that they can still be called; the store's notice follows.
ContactEntry* Document::open_entry(ContactId id) {
    ContactEntry* entry = find_entry(id);
    if (entry == nullptr || entry == m_open) {
        return entry;
    }
    Contact read = entry->contact;
    if (!m_store.reload_contact(read)) {
        entry->contact.fields = entry->numbers.fields();
        return entry;
    }
    read.photo = entry->contact.photo;
    if (m_open != nullptr) {
        m_open->contact = resident_part(m_open->contact);
    }
    m_open = entry;
    const bool renamed = make_sort_keys(read, *m_name_order) != entry->keys;
    replace_contact(*entry, read);
    if (renamed) {
        refile(*entry);
    }
    return entry;
}

// Each entry once under every number key of its telephone fields.
void Document::index_numbers(ContactEntry& entry) {
    const std::vector<std::uint32_t> keys = number_keys(entry.numbers);
    if (m_loading) {
        for (const std::uint32_t key : keys) {
            m_by_number.push_back({key, &entry});
        }
        m_numbers_sorted = m_numbers_sorted && keys.empty();
        return;
    }
    sort_numbers();
    for (const std::uint32_t key : keys) {
        const NumberOwner owner{key, &entry};
        const auto position =
            std::lower_bound(m_by_number.begin(), m_by_number.end(), owner, owner_precedes);
        if (position == m_by_number.end() || position->entry != &entry || position->key != key) {
            m_by_number.insert(position, owner);
        }
    }
}

void Document::unindex_numbers(const ContactEntry& entry) {
    const std::vector<std::uint32_t> keys = number_keys(entry.numbers);
    if (!keys.empty()) {
        sort_numbers();
    }
    for (const std::uint32_t key : keys) {
        const NumberOwner owner{key, const_cast<ContactEntry*>(&entry)};
        const auto position =
            std::lower_bound(m_by_number.begin(), m_by_number.end(), owner, owner_precedes);
        if (position != m_by_number.end() && position->entry == &entry) {
            m_by_number.erase(position);
        }
    }
}

void Document::sort_numbers() {
    if (!m_numbers_sorted) {
        std::sort(m_by_number.begin(), m_by_number.end(), owner_precedes);
        m_by_number.shrink_to_fit(); // sorted after a load, which grew it by doubling
        m_numbers_sorted = true;
    }
}

// After every reference equivalent to it, so equal names keep their order of arrival.
void Document::insert_sorted(View& view, ContactEntry& entry) const {
    const auto position =
        std::upper_bound(view.begin(), view.end(), &entry,
                         [mode = m_sorting](const ContactEntry* a, const ContactEntry* b) {
                             return precedes(a->keys, b->keys, mode);
                         });
    view.insert(position, &entry);
}

void Document::sort(View& view) const {
    std::sort(view.begin(), view.end(),
              [mode = m_sorting](const ContactEntry* a, const ContactEntry* b) {
                  return precedes(a->keys, b->keys, mode);
              });
}

void Document::finish_loading() {
    m_loading = false;
    set_sorting(m_sorting);
}

void Document::set_sorting(SortingMode mode) {
    m_sorting = mode;
    sort(m_all);
    sort(m_favorites);
    notify({.list = true});
}

void Document::set_name_order(const std::string& locale) {
    m_name_order = std::make_unique<NameOrder>(locale);
    for (ContactEntry& entry : m_entries) {
        entry.keys = make_sort_keys(entry.contact, *m_name_order);
    }
    if (!m_loading) {
        set_sorting(m_sorting);
    }
}

void Document::add_favorite(ContactId id) {
    ContactEntry* entry = find_entry(id);
    if (entry == nullptr) {
        return;
    }
    entry->favorite = true;
    insert_sorted(m_favorites, *entry);
    save_favorites();
    notify({.favorites = true});
}

void Document::remove_favorite(ContactId id) {
    ContactEntry* entry = find_entry(id);
    if (entry == nullptr) {
        return;
    }
    const auto position = std::find(m_favorites.begin(), m_favorites.end(), entry);
    if (position == m_favorites.end()) {
        return;
    }
    entry->favorite = false;
    m_favorites.erase(position);
    save_favorites();
}

// The older file's favorites by id are the ids of this data folder's cards: those of this
// contacts folder move, and the file stays beside, renamed, with those of any other folder.
std::vector<FavoriteRef> Document::favorites_to_load() {
    if (platform::file_stamp(m_files.favorites) || m_files.moved_favorites.empty()) {
        return read_favorites(m_files.favorites);
    }
    const std::u16string moved = expand_path(m_files.moved_favorites);
    std::vector<FavoriteRef> favorites = read_favorites(moved);
    std::erase_if(favorites, [this](const FavoriteRef& favorite) {
        return find_entry(favorite.id) == nullptr;
    });
    for (FavoriteRef& favorite : favorites) {
        favorite.key = m_store.key_of(favorite.id);
    }
    if (platform::file_stamp(moved) && write_favorites(m_files.favorites, favorites)) {
        platform::move_file(moved, moved + u".moved");
    }
    return favorites;
}

void Document::load_favorites() {
    m_favorites.clear();
    m_favorites_in_file = favorites_to_load();
    for (const FavoriteRef& favorite : m_favorites_in_file) {
        const ContactId id = favorite.key.empty() ? favorite.id : m_store.find_by_key(favorite.key);
        if (ContactEntry* entry = find_entry(id)) {
            entry->favorite = true;
            m_favorites.push_back(entry);
        }
    }
}

void Document::save_favorites() {
    std::vector<FavoriteRef> favorites;
    favorites.reserve(m_favorites.size());
    for (const ContactEntry* entry : m_favorites) {
        favorites.push_back({entry->contact.id, m_store.key_of(entry->contact.id)});
    }
    // A file that lists these ids already is not written again; a failed write is tried the
    // next time.
    if (!std::ranges::equal(favorites, m_favorites_in_file, {}, &FavoriteRef::id,
                            &FavoriteRef::id) &&
        write_favorites(m_files.favorites, favorites)) {
        m_favorites_in_file = std::move(favorites);
    }
}

void Document::delete_contact(ContactId id) {
    m_store.delete_contact(id);
}

bool Document::make_call(std::u16string_view number) {
    return m_phone.make_call(number);
}

void Document::send_email(std::u16string_view address) {
    m_phone.send_email(address);
}

void Document::send_sms(std::u16string_view number) {
    m_phone.send_sms(number);
}

void Document::open_url(std::u16string_view url) {
    m_phone.open_url(url);
}

void Document::show_address(std::u16string_view address) {
    m_phone.show_address(address);
}

void Document::on_contact_added(ContactManager&, const Contact& contact) {
    if (!m_loading) {
        // A file written anew can be announced as created while we still have it.
        if (ContactEntry* existing = find_entry(contact.id)) {
            replace_contact(*existing, contact);
            refile(*existing);
            return;
        }
    }
    const auto position = m_entries.emplace(m_entries.end());
    ContactEntry& entry = *position;
    entry.keys = make_sort_keys(contact, *m_name_order);
    entry.place = m_next_place++;
    replace_contact(entry, contact);
    if (m_loading) {
        m_by_id.emplace_back(entry.contact.id, position);
        m_ids_sorted = false;
    } else if (const auto place = id_place(entry.contact.id);
               place == m_by_id.end() || place->first != entry.contact.id) {
        m_by_id.emplace(place, entry.contact.id, position);
    }
    if (m_loading) {
        m_all.push_back(&entry);
        return;
    }
    insert_sorted(m_all, entry);
    notify({.list = true, .keys_after = &entry.keys});
}

void Document::on_progress(ContactManager&, int, int) {}

void Document::on_contact_changed(ContactManager&, ContactId id) {
    log() << u"Document::on_contact_changed()\n";
    ContactEntry* entry = find_entry(id);
    if (entry == nullptr) {
        return;
    }
    // Read into a copy, so that a failed read leaves the entry as it was.
    Contact reloaded = entry->contact;
    if (m_store.reload_contact(reloaded)) {
        replace_contact(*entry, reloaded);
    }
    refile(*entry);
}

void Document::on_contact_removed(ContactManager&, ContactId id) {
    log() << u"Document::on_contact_removed()\n";
    const auto found = id_place(id);
    if (found == m_by_id.end() || found->first != id) {
        return;
    }
    const auto position = found->second;
    ContactEntry* entry = &*position;
    detach(*entry);
    // Every reference: a favorites file that lists an id twice gives it two.
    std::erase(m_favorites, entry);
    unindex_numbers(*entry);
    m_by_id.erase(found);
    if (m_open == entry) {
        m_open = nullptr;
    }
    const SortKeys before = entry->keys;
    m_entries.erase(position);
    notify({.contact = true});
    notify({.list = true, .keys_before = &before});
}

void Document::on_call_added(CallLog&, const CallRecord& record) {
    match_call(m_recent_calls.emplace_front(CallEntry{record, nullptr}));
    notify({.calls = true});
}

// The first entry of the list that owns the number; only those with a field of its key can.
void Document::match_call(CallEntry& call) {
    if (call.record.number.empty()) {
        return; // a withheld number is nobody's
    }
    sort_numbers();
    const std::uint32_t key = packed_number_key(call.record.number);
    const auto first = std::lower_bound(
        m_by_number.begin(), m_by_number.end(), key,
        [](const NumberOwner& owner, std::uint32_t wanted) { return owner.key < wanted; });
    for (auto owner = first; owner != m_by_number.end() && owner->key == key; ++owner) {
        if (std::optional<std::u16string> label =
                owns_number(owner->entry->numbers, call.record.number, m_number_match)) {
            call.contact = owner->entry;
            call.record.number_label = std::move(*label);
            return;
        }
    }
}

// The contacts list's last row tells whether the store answers.
void Document::on_reachable_changed(ContactManager&) {
    notify({.list = true});
}

void Document::on_readable_changed(CallLog&) {
    notify({.calls = true});
}

// Takes the entry out of the all view and out of the recent calls. The favorites file is
// written while the entry is still a favorite.
void Document::detach(ContactEntry& entry) {
    erase_first(m_all, &entry);
    save_favorites();
    for (CallEntry& call : m_recent_calls) {
        if (call.contact == &entry) {
            call.contact = nullptr;
        }
    }
}

// The keys are made from every field the store read; only the open entry keeps the fields.
void Document::replace_contact(ContactEntry& entry, const Contact& contact) {
    unindex_numbers(entry);
    entry.search = m_search_index.keys(contact);
    entry.numbers = TelephoneNumbers(contact.fields);
    entry.contact = &entry == m_open ? contact : resident_part(contact);
    index_numbers(entry);
}

// The entry's contact was replaced: it goes to its new place in the all view.
void Document::refile(ContactEntry& entry) {
    detach(entry);
    const SortKeys before = std::exchange(entry.keys, make_sort_keys(entry.contact, *m_name_order));
    insert_sorted(m_all, entry);
    notify({.contact = true});
    notify({.list = true, .keys_before = &before, .keys_after = &entry.keys});
}

bool Document::share_contact(ContactId id) {
    const ContactEntry* entry = find_entry(id);
    const std::string bytes = entry ? m_store.card_bytes(id) : std::string();
    if (bytes.empty()) {
        return false;
    }
    const std::u16string folder = platform::download_folder();
    platform::create_folders(folder);
    const std::u16string path = folder + u"/" + shared_file_name(entry->contact);
    if (!platform::replace_file(path, bytes)) {
        on_action_failed();
        return false;
    }
    m_phone.open_file(path);
    return true;
}

std::optional<std::u16string> Document::export_contacts() {
    const std::u16string folder = platform::download_folder();
    platform::create_folders(folder);
    std::u16string path = folder + u"/contacts.vcf";
    if (!export_cards(m_files.contacts_folder, path)) {
        log() << u"Document::export_contacts failed in " << folder << u"\n";
        return std::nullopt;
    }
    return path;
}

ImportReport Document::import_files(const std::vector<std::string>& files) {
    return import_cards(m_files.contacts_folder, files);
}

void Document::on_action_failed() {
    notify({.action_failed = true});
}

void Document::notify(const DocumentEvent& event) {
    // By index: an observer may come or go while it is told.
    for (std::size_t i = 0; i < m_observers.size(); ++i) {
        m_observers[i]->on_document_refresh(event);
    }
}

} // namespace pelicardia
