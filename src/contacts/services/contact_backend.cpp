/*
 * Hands queued store notices to a callback in time slices, picks a card's first usable photo, and
 * turns a location string into the matching ContactBackend.
 */
#include "contacts/services/contact_backend.h"

#include "contacts/services/eds_store.h"
#include "contacts/services/photo_decoder.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace pelicardia {

bool NoticeQueue::deliver(std::uint32_t milliseconds,
                          const std::function<void(const StoreNotice&)>& to) {
    const std::uint32_t start = platform::tick_count();
    while (!m_notices.empty()) {
        // Copied and popped before the call, so the callback may push further notices without
        // disturbing this one.
        const StoreNotice notice = m_notices.front();
        m_notices.pop_front();
        to(notice);
        // Checked only after a delivery, so a limit of 0 still delivers one notice.
        if (platform::tick_count() - start >= milliseconds) {
            break;
        }
    }
    return !m_notices.empty();
}

SharedRef<Picture> first_photo(const Vcard& card, Point box, const std::stop_token& stop,
                               std::optional<std::string> (*bytes_of)(const VcardProperty&)) {
    for (const VcardProperty& property : card.properties()) {
        // Once a stop is requested, the properties not yet reached are skipped.
        if (property.name != "PHOTO" || stop.stop_requested()) {
            continue;
        }
        if (const std::optional<std::string> bytes = bytes_of(property)) {
            if (SharedRef<Picture> photo = make_photo_picture(*bytes, box, stop)) {
                return photo;
            }
        }
    }
    return {};
}

std::unique_ptr<ContactBackend> make_contact_backend(ContactManager& front,
                                                     std::u16string location) {
    constexpr std::u16string_view eds = u"eds:";
    // "eds:work" opens the store "work"; a location without the prefix is taken as a folder path.
    if (location.starts_with(eds)) {
        return make_eds_backend(front, platform::utf16_to_utf8(location.substr(eds.size())));
    }
    return make_folder_backend(front, std::move(location));
}

} // namespace pelicardia
