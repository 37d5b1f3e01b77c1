#pragma once

#include "contacts/forward.h"
#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/shared_ref.h"
#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

namespace pelicardia {

class ContactBackend;
class ContactManager;

// Follows the contact store: every contact read at load or after a creation notice, and the
// notices of changes and deletions.
class ContactListener {
public:
    // The contact is gone when the call returns; the listener copies it.
    virtual void on_contact_added(ContactManager& store, const Contact& contact) = 0;
    // After each delivered contact of load_contacts: its position among the cards, their count.
    virtual void on_progress(ContactManager& store, int index, int count) = 0;
    virtual void on_contact_changed(ContactManager& store, ContactId id) = 0;
    virtual void on_contact_removed(ContactManager& store, ContactId id) = 0;
    // The store's service went away or came back: is_reachable tells which.
    virtual void on_reachable_changed(ContactManager&) {}
    virtual ~ContactListener() = default;
};

enum class SaveResult {
    saved,         // everything the edit changed is in the card (or nothing was to be written)
    conflict,      // another program's change of an edited detail stays and the rest is written,
                   // or the card kept changing while it was saved and nothing is
    no_space,      // nothing is written: the disk is full
    no_permission, // nothing is written: the folder may not be written
    read_only,     // nothing is written: the card is marked read-only
    failed,        // the card is gone or cannot be read or written
    unreachable,   // nothing is written: the address book's service is gone
};

// The messages that carry the store's notices to the main window, the item id in wparam. The
// folder's watcher posts the local ones; the hook takes the remote ones the same way.
inline constexpr std::uint32_t contact_created_message = 0x8100;
inline constexpr std::uint32_t contact_deleted_message = 0x8101;
inline constexpr std::uint32_t contact_changed_message = 0x8102;
inline constexpr std::uint32_t contact_store_reachable_message = 0x8103;
inline constexpr std::uint32_t contact_created_remote_message = 0x8105;
inline constexpr std::uint32_t contact_deleted_remote_message = 0x8106;
inline constexpr std::uint32_t contact_changed_remote_message = 0x8107;

// The program's door to the user's contacts: a folder of vCard files, one card per .vcf file
// (the vdir layout of khard and vdirsyncer) or several (an export), each card a contact. Ids stay
// with their cards across runs (kept in $XDG_DATA_HOME/pelicardia/ids). Everything runs on the main
// thread except load_contacts, which the startup worker calls before attach_window, and
// read_photo.
class ContactManager {
public:
    // The store at location: a vCard folder, the default address book of evolution-data-server
    // ("eds:") or one of its address books by source UID ("eds:UID").
    ContactManager(ContactListener& listener, std::u16string location);
    ~ContactManager();
    ContactManager(const ContactManager&) = delete;
    ContactManager& operator=(const ContactManager&) = delete;

    // Delivers every card, sorted by file name and in file order, with on_contact_added and
    // on_progress (the position is the file's among the files).
    void load_contacts();
    // Follows the folder from now on and hooks the window that receives the notices; false
    // when the folder cannot be followed.
    bool attach_window(platform::WindowHandle window);
    // True while a change of the folder is on its way to becoming a notice or a notice waits
    // for deliver_notices.
    bool has_changes_pending() const;
    // The hooked window's notices wait until this hands them to the listener, oldest first, for
    // about this long (at least one), so that a burst of them is spread over several frames;
    // true while some still wait.
    bool deliver_notices(std::uint32_t milliseconds);

    // Reads the names and fields of the contact with contact.id again and lets its photo go;
    // false when there is no such card or it cannot be read.
    bool reload_contact(Contact& contact);
    // Writes the names and fields that edited changes against base, the contact as the edit
    // started from, into the card as it is now, touching only their lines. A detail that another
    // program changed since then keeps that program's value (conflict); the listener then hears
    // of a change of the contact, so that it reads it again. A card that changes while it is
    // written makes the save start over, a few times.
    SaveResult save_contact(const Contact& base, const Contact& edited);
    // False while the service of an address book does not answer (at load, or gone since);
    // a folder always answers.
    bool is_reachable() const;
    // True when the contact's card is marked read-only: it cannot be saved.
    bool is_read_only(ContactId id) const;
    // What a card is known by across folders and runs: "uid:" and its UID, or "file:" and its
    // file name for a card without one; empty when no card has the id.
    std::string key_of(ContactId id) const;
    // The id of the card in this folder with that key; 0 when there is none.
    ContactId find_by_key(const std::string& key) const;
    // The card as a file of its own, its lines as they are in the folder; empty when no card
    // has the id or it cannot be read.
    std::string card_bytes(ContactId id) const;
    // Removes the card: its file, or its lines alone from a file of several cards.
    bool delete_contact(ContactId id);
    // Opens the card with the desktop's application for vCards; edit makes no difference there.
    void show_contact(ContactId id, bool edit);
    // Writes the contact, made in memory, as a new card named by its UID: vCard 4.0, or 3.0 when
    // the folder's other cards are all 3.0. It arrives with a creation notice.
    SaveResult add_contact(const Contact& contact);
    // The card's first photo that can be decoded, as a picture of exactly the box size, cut to
    // fill it; null when there is none or once stop is requested. Safe on any thread: the card
    // calls it on the worker of its PhotoLoader.
    SharedRef<Picture> read_photo(ContactId id, Point box, std::stop_token stop = {}) const;

    ContactListener& listener() const { return *m_listener; }

private:
    ContactListener* m_listener;
    std::unique_ptr<ContactBackend> m_impl;
};

} // namespace pelicardia
