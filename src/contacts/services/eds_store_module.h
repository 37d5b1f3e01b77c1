#pragma once

#include "contacts/services/eds_store.h"

#include <memory>
#include <string>
#include <vector>

// The store over evolution-data-server is a module of its own, so that only a program that uses
// the service maps libebook and the libraries behind it. It uses the program's own code, which the
// executable exports, and hands the program its two entry points.

namespace pelicardia {

struct EdsStoreModule {
    std::vector<AddressBook> (*list_address_books)();
    std::unique_ptr<ContactBackend> (*make_backend)(ContactManager& front, std::string book_uid);
};

inline constexpr char address_book_service[] = "org.gnome.evolution.dataserver.AddressBook10";

inline constexpr char eds_store_module_file[] = "pelicardia-eds.so";
inline constexpr char eds_store_module_entry[] = "pelicardia_eds_store_module";

} // namespace pelicardia

extern "C" const pelicardia::EdsStoreModule* pelicardia_eds_store_module();
