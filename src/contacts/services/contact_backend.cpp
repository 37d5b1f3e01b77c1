#include "contacts/services/contact_backend.h"

#include "contacts/services/eds_store.h"
#include "platform/text.h"

namespace pelicardia {

std::unique_ptr<ContactBackend> make_contact_backend(ContactManager& front,
                                                     std::u16string location) {
    constexpr std::u16string_view eds = u"eds:";
    if (location.starts_with(eds)) {
        return make_eds_backend(front, platform::utf16_to_utf8(location.substr(eds.size())));
    }
    return make_folder_backend(front, std::move(location));
}

} // namespace pelicardia
