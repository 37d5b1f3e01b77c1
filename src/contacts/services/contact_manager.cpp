#include "contacts/services/contact_manager.h"

#include "contacts/services/card_exchange.h"

#include "contacts/contact.h"
#include "contacts/services/card_table.h"
#include "contacts/services/contact_backend.h"
#include "contacts/services/contact_ids.h"
#include "contacts/services/phone_service.h"
#include "contacts/services/photo_decoder.h"
#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "platform/clock.h"
#include "platform/device_profile.h"
#include "platform/files.h"
#include "platform/folder_watch.h"
#include "platform/folders.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"
#include "runtime/log.h"
#include "window/window_hook.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace pelicardia {

namespace {

// A save reads the card, merges and writes it; another writer in between makes it start over.
constexpr int save_attempts = 10;

// A save takes far less; an older temporary file is what a killed one left.
constexpr std::chrono::seconds stale_temporary_age{60};

// Long enough for a sync tool's burst of writes and renames to end in one look at the folder.
constexpr std::chrono::milliseconds settle_time{200};

// The last look's file that the listed file is: the one of the same name, or one whose name is
// gone now when it is the same file (a rename keeps inode, size and time).
struct LastLook {
    const CardTable& cards;
    std::vector<std::pair<platform::FileStamp, CardTable::FileNumber>> gone; // by name

    std::optional<CardTable::FileNumber> file_of(std::u16string_view name,
                                                 const platform::FileStamp& stamp) const {
        if (const std::optional<CardTable::FileNumber> named = cards.file_named(name)) {
            return named;
        }
        for (const auto& [gone_stamp, file] : gone) {
            if (gone_stamp == stamp) {
                return file;
            }
        }
        return std::nullopt;
    }
};

std::optional<ContactId> id_at(const FileIds& ids, std::size_t index) {
    const auto found = std::find_if(ids.begin(), ids.end(),
                                    [index](const auto& card) { return card.first == index; });
    return found == ids.end() ? std::nullopt : std::optional<ContactId>(found->second);
}

using Notice = StoreNotice;

std::u16string ids_path() {
    return platform::data_home() + u"/pelicardia/ids";
}

std::u16string path_in(const std::u16string& folder, std::u16string_view name) {
    std::u16string path = folder.ends_with(u'/') ? folder : folder + u"/";
    return path.append(name);
}

// Hidden files are the temporary files of other programs.
std::vector<std::u16string> card_names(const std::u16string& folder) {
    std::vector<std::u16string> names = platform::find_files(folder, u"*.vcf");
    std::erase_if(names, [](const std::u16string& name) { return name.starts_with(u'.'); });
    return names;
}

// About the bytes of the names in UTF-8: most are ASCII.
std::size_t name_bytes(const std::vector<std::u16string>& names) {
    std::size_t units = 0;
    for (const std::u16string& name : names) {
        units += name.size();
    }
    return units;
}

// A card without a UID is known by its file, and by its position when it is not the first.
std::string file_key(std::u16string_view name, std::size_t index) {
    const std::string key = "file:" + platform::utf16_to_utf8(name);
    return index == 0 ? key : key + "#" + std::to_string(index + 1);
}

std::string card_key(std::u16string_view name, std::size_t index, const Vcard& card) {
    const std::string uid = card_uid(card);
    return uid.empty() ? file_key(name, index) : "uid:" + uid;
}

std::optional<VcardFile> read_cards(const std::u16string& path) {
    const std::optional<std::string> text = platform::read_file(path);
    return text ? VcardFile::parse(*text) : std::nullopt;
}

// The cards of one file as the loader's workers leave them for delivery.
struct ParsedCard {
    std::string key;
    Contact contact;
};
struct ParsedFile {
    platform::FileStamp stamp;
    std::vector<ParsedCard> cards;
};

std::unique_ptr<ParsedFile> parse_file(const std::u16string& folder, const std::u16string& name) {
    const std::u16string path = path_in(folder, name);
    const std::optional<platform::FileStamp> stamp = platform::file_stamp(path);
    const std::optional<VcardFile> cards = read_cards(path);
    if (!stamp || !cards) {
        return nullptr;
    }
    auto file = std::make_unique<ParsedFile>(ParsedFile{*stamp, {}});
    for (std::size_t index = 0; index < cards->size(); ++index) {
        file->cards.push_back(
            {card_key(name, index, cards->card(index)), read_contact(cards->card(index))});
    }
    return file;
}

// Reads and parses the cards of a folder on several threads at once, handing them out in the
// order of their names as soon as each is ready. The workers stay a bounded number of files
// ahead of the loader, so that a large folder never waits parsed in memory as a whole. The
// loader gives each file back once it has copied what it keeps, and the workers free them: a
// block freed on another thread would be handed out again there (glibc keeps freed blocks for
// the thread that frees them), and what the loader keeps would be strewn over the workers'
// heaps, which could then never shrink.
class ParallelCardReader {
public:
    // name_of gives the name of the file at an index, on the workers' threads.
    ParallelCardReader(const std::u16string& folder, std::size_t count,
                       std::function<std::u16string(std::size_t)> name_of)
        : m_folder(folder), m_count(count), m_name_of(std::move(name_of)), m_cards(count),
          m_ready(count, false) {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        const std::size_t workers = std::min<std::size_t>(std::min(cores, max_workers), count);
        for (std::size_t i = 0; i < workers; ++i) {
            m_workers.emplace_back([this] { work(); });
        }
    }
    // Workers still waiting for room end without parsing further, once they have freed the
    // files given back.
    ~ParallelCardReader() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_room.notify_all();
    }

    // Waits for the cards of the file at index; null when it cannot be read. Files are taken in
    // order.
    std::unique_ptr<ParsedFile> take(std::size_t index) {
        std::unique_lock lock(m_mutex);
        m_wanted = index;
        if (!m_ready[index]) {
            // Its worker may be among those waiting for room.
            wake_waiting_workers();
            m_file_ready.wait(lock, [&] { return m_ready[index]; });
        }
        std::unique_ptr<ParsedFile> file = std::move(m_cards[index]);
        m_taken = index + 1;
        if (m_taken % room_step == 0) {
            wake_waiting_workers();
        }
        return file;
    }

    void give_back(std::unique_ptr<ParsedFile> file) {
        const std::lock_guard lock(m_mutex);
        m_spent.push_back(std::move(file));
    }

private:
    // The loader, not the parsing, sets the pace: four keep it fed, and each more worker only
    // adds a heap of its own and contention (measured slower and larger with eight).
    static constexpr unsigned max_workers = 4;
    static constexpr std::size_t most_ahead = 256; // parsed files waiting for the loader
    // Waiting workers are woken once this many more files are taken, not for every one.
    static constexpr std::size_t room_step = 32;

    // Under the lock.
    void wake_waiting_workers() {
        if (m_waiting_workers > 0) {
            m_room.notify_all();
        }
    }

    // On a worker's thread.
    void free_spent(std::unique_lock<std::mutex>& lock) {
        std::vector<std::unique_ptr<ParsedFile>> spent = std::move(m_spent);
        m_spent.clear();
        lock.unlock();
        spent.clear();
        lock.lock();
    }

    void work() {
        for (std::size_t index = m_next++; index < m_count; index = m_next++) {
            {
                std::unique_lock lock(m_mutex);
                free_spent(lock);
                const auto room = [&] { return m_stopping || index < m_taken + most_ahead; };
                if (!room()) {
                    ++m_waiting_workers;
                    m_room.wait(lock, room);
                    --m_waiting_workers;
                }
                if (m_stopping) {
                    return;
                }
            }
            std::unique_ptr<ParsedFile> file = parse_file(m_folder, m_name_of(index));
            bool awaited = false;
            {
                const std::lock_guard lock(m_mutex);
                m_cards[index] = std::move(file);
                m_ready[index] = true;
                awaited = index == m_wanted;
            }
            // Only the loader's own file wakes it, and room only now and then wakes the workers:
            // a wake-up for every file costs more than the parsing on a busy machine.
            if (awaited) {
                m_file_ready.notify_one();
            }
        }
        // Every file is parsed: what remains is to free those given back.
        std::unique_lock lock(m_mutex);
        ++m_waiting_workers;
        while (!m_stopping) {
            m_room.wait(lock);
            free_spent(lock);
        }
        free_spent(lock);
        --m_waiting_workers;
    }

    const std::u16string& m_folder;
    const std::size_t m_count;
    const std::function<std::u16string(std::size_t)> m_name_of;
    std::mutex m_mutex;
    std::condition_variable m_file_ready; // the loader waits for the file it wants
    std::condition_variable m_room;       // workers wait until the loader is not far behind
    std::vector<std::unique_ptr<ParsedFile>> m_cards; // a pointer each: an empty slot costs little
    std::vector<std::unique_ptr<ParsedFile>> m_spent; // given back, for a worker to free
    std::vector<bool> m_ready;
    std::size_t m_taken = 0; // files the loader has taken
    std::size_t m_wanted = 0;
    std::size_t m_waiting_workers = 0;
    bool m_stopping = false;
    std::atomic<std::size_t> m_next{0};
    std::vector<std::jthread> m_workers; // last, so that they end before the rest goes
};

SaveResult result_of(platform::ReplaceResult failure) {
    switch (failure) {
    case platform::ReplaceResult::no_space:
        return SaveResult::no_space;
    case platform::ReplaceResult::no_permission:
        return SaveResult::no_permission;
    default:
        return SaveResult::failed;
    }
}

// A failure reaches the window as the phone service's notice, which tells the user.
void open_with_desktop(const std::u16string& path, platform::WindowHandle window) {
    if (!hand_to_opener(path, window) && window != 0) {
        log() << u"ContactManager: the opener did not start\n";
        platform::post_message(window, action_failed_message, 0, 0);
    }
}

} // namespace

// The vCard folder behind the front. The folder's watcher thread and the startup worker share
// the id map and the table of card files with the main thread, under one lock.
class ContactManagerImpl2 final : public ContactBackend, public WindowHook {
public:
    ContactManagerImpl2(ContactManager& front, std::u16string folder);
    ~ContactManagerImpl2() override;

    void load_contacts() override;
    bool attach_window(platform::WindowHandle window) override;
    bool has_changes_pending() const override {
        return !m_notices.empty() || (m_watcher && m_watcher->is_settling());
    }
    bool deliver_notices(std::uint32_t milliseconds) override;
    bool reload_contact(Contact& contact) override;
    SaveResult save_contact(const Contact& base, const Contact& edited) override;
    bool is_reachable() const override { return true; }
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
    std::optional<CardPlace> place_of(ContactId id) const;
    bool holds(ContactId id, std::u16string_view name, std::size_t index, const Vcard& card) const;
    std::optional<std::size_t> index_of(ContactId id, const CardPlace& place,
                                        const VcardFile& cards) const;
    std::u16string path_of(const CardPlace& place) const {
        return path_in(m_folder, place.file.name);
    }
    void note_removal(ContactId id, const CardPlace& place, const VcardFile& before);
    VcardVersion version_for_new_card() const;
    ContactId identify(std::u16string_view name, std::size_t index, const Vcard& card,
                       std::optional<ContactId> previous, const CardTable& taken);
    ContactId identify_by_key(std::u16string_view name, std::size_t index, const std::string& key,
                              std::optional<ContactId> previous, const CardTable& taken);
    LastLook last_look(const CardTable& listing) const;
    void look_at_folder();
    bool is_last_look(const std::vector<std::u16string>& names,
                      const std::vector<platform::FileStamp>& stamps) const;
    std::vector<Notice> compare_folder(CardTable listing);
    void deliver(const Notice& notice);

    ContactManager& m_front;
    const std::u16string m_folder;
    mutable std::mutex m_mutex;
    ContactIds m_ids;
    CardTable m_files; // the folder as last seen
    platform::WindowHandle m_window = 0;
    NoticeQueue m_notices; // received on the main thread, not yet delivered
    std::unique_ptr<platform::FolderWatch> m_watcher; // last, so that its thread ends first
};

ContactManagerImpl2::ContactManagerImpl2(ContactManager& front, std::u16string folder)
    : m_front(front), m_folder(std::move(folder)), m_ids(ids_path()) {}

ContactManagerImpl2::~ContactManagerImpl2() {
    m_watcher.reset();
}

void ContactManagerImpl2::load_contacts() {
    log() << "ContactManagerImpl2::load_contacts() - start\n";
    platform::create_folders(m_folder);
    if (!platform::is_readable_folder(m_folder)) {
        log() << "ContactManagerImpl2::load_contacts() ERROR - 1\n";
        return;
    }
    log() << "ContactManagerImpl2::load_contacts() - 1\n";
    platform::remove_stale_temporaries(m_folder, stale_temporary_age);
    {
        // The listing goes into the table at once: only the table keeps the names.
        const std::vector<std::u16string> names = card_names(m_folder);
        const std::lock_guard lock(m_mutex);
        m_files.reserve(names.size(), name_bytes(names), names.size());
        for (const std::u16string& name : names) {
            m_files.add_file(name, {});
        }
    }
    log() << "ContactManagerImpl2::load_contacts() - 2\n";
    const int count = static_cast<int>(m_files.file_count());
    log() << "ContactManagerImpl2::load_contacts() - 3 contacts count =" << count << "\n";
    ParallelCardReader reader(m_folder, m_files.file_count(), [this](std::size_t index) {
        const std::lock_guard lock(m_mutex);
        return m_files.file_name(static_cast<CardTable::FileNumber>(index));
    });
    for (int index = 0; index < count; ++index) {
        std::unique_ptr<ParsedFile> file = reader.take(static_cast<std::size_t>(index));
        if (!file) {
            continue;
        }
        const auto number = static_cast<CardTable::FileNumber>(index);
        for (std::size_t k = 0; k < file->cards.size(); ++k) {
            Contact& contact = file->cards[k].contact;
            contact.key_hash = hash_of_key(file->cards[k].key);
            {
                const std::lock_guard lock(m_mutex);
                m_files.set_stamp(number, file->stamp);
                contact.id = identify_by_key(m_files.file_name(number), k, file->cards[k].key,
                                             std::nullopt, m_files);
                if (contact.id == 0) {
                    continue;
                }
                m_files.add_card(contact.id, number, k);
            }
            m_front.listener().on_contact_added(m_front, contact);
            m_front.listener().on_progress(m_front, index, count);
        }
        reader.give_back(std::move(file));
    }
    const std::lock_guard lock(m_mutex);
    m_ids.save();
}

bool ContactManagerImpl2::attach_window(platform::WindowHandle window) {
    m_window = window;
    // The first look, for what changed between loading and now, is the watcher's: the main
    // form need not wait for it.
    m_watcher = std::make_unique<platform::FolderWatch>(
        m_folder, settle_time, [this] { look_at_folder(); },
        platform::FolderWatch::Start::with_first_look);
    if (!m_watcher->is_watching()) {
        m_watcher.reset();
        return false;
    }
    attach_hook(window);
    return true;
}

bool ContactManagerImpl2::reload_contact(Contact& contact) {
    const std::optional<CardPlace> place = place_of(contact.id);
    const std::optional<Vcard> card = card_of(contact.id);
    if (!place || !card) {
        return false;
    }
    reread_contact(contact, *card, hash_of_key(card_key(place->file.name, place->index, *card)));
    return true;
}

SaveResult ContactManagerImpl2::save_contact(const Contact& base, const Contact& edited) {
    for (int attempt = 0; attempt < save_attempts; ++attempt) {
        const std::optional<CardPlace> place = place_of(edited.id);
        if (!place) {
            return SaveResult::failed;
        }
        const std::u16string path = path_of(*place);
        // Writers that take turns at the card cannot come between our read and our swap.
        platform::FileTurn turn(path);
        const std::optional<std::string> text = platform::read_file(path);
        std::optional<VcardFile> cards = text ? VcardFile::parse(*text) : std::nullopt;
        const std::optional<std::size_t> index = [&] {
            const std::lock_guard lock(m_mutex);
            return cards ? index_of(edited.id, *place, *cards) : std::nullopt;
        }();
        if (!index) {
            return SaveResult::failed;
        }
        Vcard& card = cards->card(*index);
        const CardChanges changes =
            changes_to_write(edited_details(base), read_details(card), edited_details(edited));
        const std::string before = card.text();
        write_details(card, changes.write);
        const bool kept_theirs = write_own_lines(card, base, edited);
        add_lines(card, added_fields(base, edited));
        if (card.text() != before) {
            write_revision(card, DateTime::now_utc().fields());
        }
        const std::string written = cards->bytes();
        if (written != *text) { // sync tools need not see an unchanged card
            if (platform::is_read_only_file(path)) {
                return SaveResult::read_only;
            }
            const platform::ReplaceResult replaced = turn.replace(written, *text);
            if (replaced == platform::ReplaceResult::changed) {
                continue;
            }
            if (replaced != platform::ReplaceResult::replaced) {
                log() << "ContactManagerImpl2::save_contact() - " << path << " not saved\n";
                return result_of(replaced);
            }
        }
        if (changes.conflicts.empty() && !kept_theirs) {
            return SaveResult::saved;
        }
        log() << "ContactManagerImpl2::save_contact() - " << path
              << " was changed by another program, its change stays\n";
        // The listener's copy holds the edit; it reads the card again.
        m_front.listener().on_contact_changed(m_front, edited.id);
        return SaveResult::conflict;
    }
    log() << "ContactManagerImpl2::save_contact() - the card keeps changing, not saved\n";
    m_front.listener().on_contact_changed(m_front, edited.id);
    return SaveResult::conflict;
}

bool ContactManagerImpl2::is_read_only(ContactId id) const {
    const std::optional<CardPlace> place = place_of(id);
    return place && platform::is_read_only_file(path_of(*place));
}

std::string ContactManagerImpl2::key_of(ContactId id) const {
    const std::optional<CardPlace> place = place_of(id);
    const std::optional<Vcard> card = card_of(id);
    return card ? card_key(place->file.name, place->index, *card) : std::string();
}

ContactId ContactManagerImpl2::find_by_key(const std::string& key) const {
    const std::lock_guard lock(m_mutex);
    const std::optional<ContactId> id = m_ids.find(key);
    return id && m_files.contains(*id) ? *id : 0;
}

// A file of several cards loses only the one card; the file of a single card goes. The lock is
// held from the read to the new places of the cards after it: a look at the folder in between
// would give those cards the ids of the ones before them.
bool ContactManagerImpl2::delete_contact(ContactId id) {
    for (int attempt = 0; attempt < save_attempts; ++attempt) {
        const std::optional<CardPlace> known = place_of(id);
        if (!known) {
            return false;
        }
        const std::u16string path = path_of(*known);
        platform::FileTurn turn(path);
        const std::lock_guard lock(m_mutex);
        const std::optional<CardPlace> place = m_files.find(id);
        if (!place || place->file.name != known->file.name) {
            continue; // renamed while we waited for our turn
        }
        const std::optional<std::string> text = platform::read_file(path);
        std::optional<VcardFile> cards = text ? VcardFile::parse(*text) : std::nullopt;
        if (!cards) {
            return platform::remove_file(path);
        }
        const std::optional<std::size_t> index = index_of(id, *place, *cards);
        if (!index) {
            return false; // another program took it out or put another card in its place
        }
        if (cards->size() == 1) {
            return platform::remove_file(path);
        }
        const VcardFile before = *cards;
        cards->remove(*index);
        const platform::ReplaceResult replaced = turn.replace(cards->bytes(), *text);
        if (replaced == platform::ReplaceResult::changed) {
            continue;
        }
        if (replaced != platform::ReplaceResult::replaced) {
            return false;
        }
        note_removal(id, {place->file, *index}, before);
        return true;
    }
    log() << "ContactManagerImpl2::delete_contact() - the card keeps changing, not deleted\n";
    return false;
}

// The cards after a removed one move up; those known by their position keep their ids. The
// removal itself arrives as the folder's notice, as for a removed file. Called under the lock.
void ContactManagerImpl2::note_removal(ContactId id, const CardPlace& place,
                                       const VcardFile& before) {
    const std::optional<CardTable::FileNumber> file = m_files.file_named(place.file.name);
    for (const auto& [index, other] : file ? m_files.cards_in(*file) : FileIds()) {
        if (index <= place.index) {
            continue;
        }
        m_files.move_card(other, index - 1);
        if (index < before.size() && card_uid(before.card(index)).empty()) {
            m_ids.alias(file_key(place.file.name, index - 1), other);
        }
    }
    if (m_files.contains(id)) {
        m_files.move_card(id, before.size()); // past the cards: the next look sees it gone
    }
    m_ids.save();
}

void ContactManagerImpl2::show_contact(ContactId id) {
    if (const std::optional<CardPlace> place = place_of(id)) {
        open_with_desktop(path_of(*place), m_window);
    }
}

SaveResult ContactManagerImpl2::add_contact(const Contact& contact) {
    const std::string uid = new_card_uid();
    const std::string version = version_for_new_card() == VcardVersion::v3_0 ? "3.0" : "4.0";
    std::optional<Vcard> card = Vcard::parse(
        "BEGIN:VCARD\r\nVERSION:" + version +
        "\r\nPRODID:-//Pelicardia//Pelicardia//EN\r\nUID:" + uid + "\r\nN:;;;;\r\nEND:VCARD\r\n");
    if (!card) {
        fatal_error(u"ContactManagerImpl2::add_contact()", u"the new card does not parse");
    }
    write_new_card(*card, contact);
    write_revision(*card, DateTime::now_utc().fields());
    const std::u16string path = path_in(m_folder, platform::utf8_to_utf16(uid) + u".vcf");
    if (!platform::create_folders(m_folder) || !platform::replace_file(path, card->text())) {
        log() << "ContactManagerImpl2::add_contact() - " << path << " not written\n";
        return SaveResult::failed;
    }
    return SaveResult::saved;
}

// The folder's cards are asked until one is not 3.0.
VcardVersion ContactManagerImpl2::version_for_new_card() const {
    std::set<std::u16string> names;
    {
        const std::lock_guard lock(m_mutex);
        for (CardTable::FileNumber file = 0; file < m_files.file_count(); ++file) {
            if (!m_files.cards_in(file).empty()) {
                names.emplace(m_files.file_name(file));
            }
        }
    }
    for (const std::u16string& name : names) {
        const std::optional<VcardFile> cards = read_cards(path_in(m_folder, name));
        for (std::size_t i = 0; cards && i < cards->size(); ++i) {
            if (cards->card(i).version() != VcardVersion::v3_0) {
                return VcardVersion::v4_0;
            }
        }
    }
    return names.empty() ? VcardVersion::v4_0 : VcardVersion::v3_0;
}

SharedRef<Picture> ContactManagerImpl2::read_photo(ContactId id, Point box,
                                                   std::stop_token stop) const {
    const std::optional<Vcard> card = card_of(id);
    return card ? first_photo(*card, box, stop, decode_binary) : SharedRef<Picture>();
}

std::intptr_t ContactManagerImpl2::on_message(std::uint32_t message, std::uintptr_t wparam,
                                              std::intptr_t, bool&) {
    switch (message) {
    case contact_created_message:
    case contact_created_remote_message:
    case contact_deleted_message:
    case contact_deleted_remote_message:
    case contact_changed_message:
    case contact_changed_remote_message:
        m_notices.push({message, static_cast<ContactId>(wparam)});
        break;
    default:
        break;
    }
    return 0;
}

bool ContactManagerImpl2::deliver_notices(std::uint32_t milliseconds) {
    return m_notices.deliver(milliseconds, [this](const Notice& notice) { deliver(notice); });
}

void ContactManagerImpl2::deliver(const Notice& notice) {
    ContactListener& listener = m_front.listener();
    switch (notice.message) {
    case contact_created_message:
    case contact_created_remote_message: {
        Contact contact;
        contact.id = notice.id;
        reload_contact(contact); // an unreadable card still arrives, with its id alone
        listener.on_contact_added(m_front, contact);
        break;
    }
    case contact_deleted_message:
    case contact_deleted_remote_message:
        listener.on_contact_removed(m_front, notice.id);
        break;
    default:
        listener.on_contact_changed(m_front, notice.id);
        break;
    }
}

std::optional<CardPlace> ContactManagerImpl2::place_of(ContactId id) const {
    const std::lock_guard lock(m_mutex);
    return m_files.find(id);
}

// Whether the card at index in the named file is the one of id: its key names it, or, of two
// cards with one UID, its file and position do. Called under the lock.
bool ContactManagerImpl2::holds(ContactId id, std::u16string_view name, std::size_t index,
                                const Vcard& card) const {
    const std::string key = card_key(name, index, card);
    return m_ids.find(key) == id ||
           (key.starts_with("uid:") && m_ids.find(file_key(name, index)) == id);
}

// The position of id's card in its file as read now: its place at the last look, or where
// another program moved it since; nullopt when it is no longer there. Called under the lock.
std::optional<std::size_t> ContactManagerImpl2::index_of(ContactId id, const CardPlace& place,
                                                         const VcardFile& cards) const {
    if (place.index < cards.size() &&
        holds(id, place.file.name, place.index, cards.card(place.index))) {
        return place.index;
    }
    for (std::size_t k = 0; k < cards.size(); ++k) {
        if (holds(id, place.file.name, k, cards.card(k))) {
            return k;
        }
    }
    return std::nullopt;
}

std::optional<Vcard> ContactManagerImpl2::card_of(ContactId id) const {
    const std::optional<CardPlace> place = place_of(id);
    std::optional<VcardFile> cards = place ? read_cards(path_of(*place)) : std::nullopt;
    if (!cards || place->index >= cards->size()) {
        return std::nullopt;
    }
    return std::move(cards->card(place->index));
}

// A card is known by its key. A card whose key is new keeps the id it had before (a sync tool
// gave it a UID, or its file was renamed); of two cards with one UID the second is known by its
// file and position. 0 when no id is left.
ContactId ContactManagerImpl2::identify(std::u16string_view name, std::size_t index,
                                        const Vcard& card, std::optional<ContactId> previous,
                                        const CardTable& taken) {
    return identify_by_key(name, index, card_key(name, index, card), previous, taken);
}

ContactId ContactManagerImpl2::identify_by_key(std::u16string_view name, std::size_t index,
                                               const std::string& key,
                                               std::optional<ContactId> previous,
                                               const CardTable& taken) {
    std::optional<ContactId> id = m_ids.find(key);
    if (!id && previous && !taken.contains(*previous)) {
        m_ids.alias(key, *previous);
        id = previous;
    }
    if (!id) {
        id = m_ids.id_for(key);
    }
    if (taken.contains(*id)) {
        id = m_ids.id_for(file_key(name, index));
    }
    return taken.contains(*id) ? 0 : *id;
}

// The files of the last look whose names the listing lacks, in the order of the table.
LastLook ContactManagerImpl2::last_look(const CardTable& listing) const {
    LastLook last{m_files, {}};
    for (CardTable::FileNumber file = 0; file < m_files.file_count(); ++file) {
        if (!listing.file_named(m_files.file_name(file)) && !m_files.cards_in(file).empty()) {
            last.gone.emplace_back(m_files.file_stamp(file), file);
        }
    }
    return last;
}

// Notices are posted under the lock, so that two looks cannot post out of order.
void ContactManagerImpl2::look_at_folder() {
    platform::remove_stale_temporaries(m_folder, stale_temporary_age);
    std::vector<std::u16string> names = card_names(m_folder);
    std::vector<platform::FileStamp> stamps;
    stamps.reserve(names.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const std::optional<platform::FileStamp> stamp =
                platform::file_stamp(path_in(m_folder, names[i]))) {
            stamps.push_back(*stamp);
            if (kept != i) {
                names[kept] = std::move(names[i]);
            }
            ++kept;
        }
    }
    names.resize(kept);
    const std::lock_guard lock(m_mutex);
    if (is_last_look(names, stamps)) {
        return;
    }
    CardTable listing;
    listing.reserve(names.size(), name_bytes(names), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        listing.add_file(names[i], stamps[i]);
    }
    // Only the table keeps the names while the folder is compared.
    std::vector<std::u16string>().swap(names);
    for (const Notice& notice : compare_folder(std::move(listing))) {
        platform::post_message(m_window, notice.message, static_cast<std::uintptr_t>(notice.id), 0);
    }
}

// Whether the listing is the last look's files, in its order, each unchanged and with cards: a
// comparison would then find nothing (a file without cards is read at every look). Called under
// the lock.
bool ContactManagerImpl2::is_last_look(const std::vector<std::u16string>& names,
                                       const std::vector<platform::FileStamp>& stamps) const {
    if (names.size() != m_files.file_count()) {
        return false;
    }
    for (CardTable::FileNumber file = 0; file < names.size(); ++file) {
        if (!m_files.has_cards(file) || m_files.file_stamp(file) != stamps[file] ||
            m_files.file_name(file) != names[file]) {
            return false;
        }
    }
    return true;
}

// Compares the folder, listed as the files of next, with the last look and gives the notices of
// what changed; next becomes the last look.
std::vector<Notice> ContactManagerImpl2::compare_folder(CardTable next) {
    const LastLook last = last_look(next);
    const auto previous_ids = [&](CardTable::FileNumber file) {
        const std::optional<CardTable::FileNumber> before =
            last.file_of(next.file_name(file), next.file_stamp(file));
        return before ? m_files.cards_in(*before) : FileIds();
    };
    std::vector<CardTable::FileNumber> unknown;
    for (CardTable::FileNumber file = 0; file < next.file_count(); ++file) {
        const FileIds ids = previous_ids(file);
        const std::optional<CardPlace> first =
            ids.empty() ? std::nullopt : m_files.find(ids.front().second);
        const bool unchanged = first && first->file.name == next.file_name(file) &&
                               first->file.stamp == next.file_stamp(file);
        for (const auto& [index, id] : unchanged ? ids : FileIds()) {
            next.add_card(id, file, index); // no need to read it
        }
        if (!unchanged) {
            unknown.push_back(file);
        }
    }
    for (const CardTable::FileNumber file : unknown) {
        const FileIds ids = previous_ids(file);
        const std::u16string name = next.file_name(file);
        const std::optional<VcardFile> cards = read_cards(path_in(m_folder, name));
        // A file that cannot be read now (half written) keeps its ids until it can.
        if (!cards) {
            for (const auto& [index, id] : ids) {
                if (!next.contains(id)) {
                    next.add_card(id, file, index);
                }
            }
            continue;
        }
        for (std::size_t k = 0; k < cards->size(); ++k) {
            const ContactId id = identify(name, k, cards->card(k), id_at(ids, k), next);
            if (id != 0) {
                next.add_card(id, file, k);
            }
        }
    }
    std::vector<Notice> notices;
    for (const ContactId id : next.ids()) {
        const std::optional<CardPlace> known = m_files.find(id);
        const std::optional<CardPlace> place = next.find(id);
        if (!known) {
            notices.push_back({contact_created_message, id});
        } else if (known->file != place->file || known->index != place->index) {
            notices.push_back({contact_changed_message, id});
        }
    }
    for (const ContactId id : m_files.ids()) {
        if (!next.contains(id)) {
            notices.push_back({contact_deleted_message, id});
        }
    }
    m_files = std::move(next);
    m_ids.save();
    return notices;
}

std::unique_ptr<ContactBackend> make_folder_backend(ContactManager& front, std::u16string folder) {
    return std::make_unique<ContactManagerImpl2>(front, std::move(folder));
}

ContactManager::ContactManager(ContactListener& listener, std::u16string location)
    : m_listener(&listener), m_impl(make_contact_backend(*this, std::move(location))) {}

ContactManager::~ContactManager() = default;

void ContactManager::load_contacts() {
    m_impl->load_contacts();
}

bool ContactManager::attach_window(platform::WindowHandle window) {
    return m_impl->attach_window(window);
}

bool ContactManager::has_changes_pending() const {
    return m_impl->has_changes_pending();
}

bool ContactManager::deliver_notices(std::uint32_t milliseconds) {
    return m_impl->deliver_notices(milliseconds);
}

bool ContactManager::reload_contact(Contact& contact) {
    return m_impl->reload_contact(contact);
}

SaveResult ContactManager::save_contact(const Contact& base, const Contact& edited) {
    return m_impl->save_contact(base, edited);
}

bool ContactManager::is_reachable() const {
    return m_impl->is_reachable();
}

bool ContactManager::is_read_only(ContactId id) const {
    return m_impl->is_read_only(id);
}

std::string ContactManager::key_of(ContactId id) const {
    return m_impl->key_of(id);
}

ContactId ContactManager::find_by_key(const std::string& key) const {
    return m_impl->find_by_key(key);
}

std::string ContactManager::card_bytes(ContactId id) const {
    const std::optional<Vcard> card = m_impl->card_of(id);
    return card ? card_text(*card) : std::string();
}

bool ContactManager::delete_contact(ContactId id) {
    return m_impl->delete_contact(id);
}

void ContactManager::show_contact(ContactId id, bool) {
    m_impl->show_contact(id);
}

SaveResult ContactManager::add_contact(const Contact& contact) {
    return m_impl->add_contact(contact);
}

SharedRef<Picture> ContactManager::read_photo(ContactId id, Point box, std::stop_token stop) const {
    return m_impl->read_photo(id, box, std::move(stop));
}

} // namespace pelicardia
