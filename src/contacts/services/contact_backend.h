#pragma once

#include "contacts/forward.h"
#include "contacts/services/vcard.h"
#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/shared_ref.h"
#include "platform/types.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace pelicardia {

class ContactManager;
enum class SaveResult;

// A store's notice for its listener: one of the contact messages and the contact's id.
struct StoreNotice {
    std::uint32_t message;
    ContactId id;
};

// The notices a store heard on the main thread, handed to its listener in slices.
class NoticeQueue {
public:
    void push(StoreNotice notice) { m_notices.push_back(notice); }
    bool empty() const { return m_notices.empty(); }
    // Oldest first for about this long, but at least one, so that a slow one cannot hold back the
    // rest for ever; true while some still wait.
    bool deliver(std::uint32_t milliseconds, const std::function<void(const StoreNotice&)>& to);

private:
    std::deque<StoreNotice> m_notices;
};

// The card's first photo that can be decoded, as a picture of exactly the box size; bytes_of
// reads a PHOTO property as the store keeps it.
SharedRef<Picture> first_photo(const Vcard& card, Point box, const std::stop_token& stop,
                               std::optional<std::string> (*bytes_of)(const VcardProperty&));

// One kind of contact store behind ContactManager, which documents each call.
class ContactBackend {
public:
    virtual ~ContactBackend() = default;

    virtual void load_contacts() = 0;
    virtual bool attach_window(platform::WindowHandle window) = 0;
    virtual bool has_changes_pending() const = 0;
    virtual bool deliver_notices(std::uint32_t milliseconds) = 0;
    virtual bool reload_contact(Contact& contact) = 0;
    virtual SaveResult save_contact(const Contact& base, const Contact& edited) = 0;
    virtual bool is_reachable() const = 0;
    virtual bool is_read_only(ContactId id) const = 0;
    virtual std::string key_of(ContactId id) const = 0;
    virtual ContactId find_by_key(const std::string& key) const = 0;
    virtual std::optional<Vcard> card_of(ContactId id) const = 0;
    virtual bool delete_contact(ContactId id) = 0;
    virtual void show_contact(ContactId id) = 0;
    virtual SaveResult add_contact(const Contact& contact) = 0;
    virtual SharedRef<Picture> read_photo(ContactId id, Point box, std::stop_token stop) const = 0;
};

// The vCard folder.
std::unique_ptr<ContactBackend> make_folder_backend(ContactManager& front, std::u16string folder);
// The store that ContactManager's location names.
std::unique_ptr<ContactBackend> make_contact_backend(ContactManager& front,
                                                     std::u16string location);

} // namespace pelicardia
