#pragma once

#include "contacts/services/contact_backend.h"

#include <memory>
#include <string>
#include <vector>

namespace pelicardia {

// An address book of evolution-data-server.
struct AddressBook {
    std::string uid; // of its source
    std::string name;
    bool is_default = false;
};

// The store itself is the module pelicardia-eds.so beside the executable, loaded at the first call
// of list_address_books or make_eds_backend; without it (or libebook) the service counts as not
// answering.

// The address books the session's evolution-data-server knows; none when it does not answer.
std::vector<AddressBook> list_address_books();

// True when the session bus has evolution-data-server's address-book service, running or
// startable.
bool address_book_service_answers();

// The address book with that source UID, or the default one for an empty UID. Contacts keep
// their ids by their UID; changes of other programs arrive through a view of the book, read on
// a thread of its own that sleeps while nothing happens.
std::unique_ptr<ContactBackend> make_eds_backend(ContactManager& front, std::string book_uid);

} // namespace pelicardia
