// Loading 10,000 contacts from evolution-data-server beside loading them from a vCard folder.
//
//   tests/eds/private_eds.sh build/default/bench/bench_eds_bench [--count N]
//
// The wrapper gives the run a session bus and a service of its own. The same cards go into a
// folder (one file each) and into the default address book; each store's load through
// ContactManager is timed once, cold, as the program's start-up does it.

#include "contacts/contact.h"
#include "contacts/services/contact_manager.h"
#include "platform/text.h"

#include <libebook/libebook.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Counts the contacts that a store reports while loading; the other events need no answer here.
class Listener final : public ContactListener {
public:
    void on_contact_added(ContactManager&, const Contact&) override { ++count; }
    void on_progress(ContactManager&, int, int) override {}
    void on_contact_changed(ContactManager&, ContactId) override {}
    void on_contact_removed(ContactManager&, ContactId) override {}
    int count = 0;
};

// The index makes UID, name, number and address differ from card to card, and the same index gives
// the same text, so both stores receive equal cards.
std::string card(int index) {
    const std::string number = std::to_string(index);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + number + "\r\nFN:Anna Berg" + number +
           "\r\nN:Berg" + number + ";Anna;;;\r\nTEL;TYPE=CELL:+49 171 " + number +
           "\r\nEMAIL;TYPE=INTERNET:anna" + number + "@example.org\r\nORG:Berg & Co\r\n" +
           "END:VCARD\r\n";
}

// Adds the cards to the default address book in one batch and returns whether that worked; a
// failed step prints its message to stderr.
bool fill_book(int count) {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        std::fprintf(stderr, "no source registry: %s\n", error->message);
        return false;
    }
    ESource* source = e_source_registry_ref_default_address_book(registry);
    // Waits up to one second for the backend to be connected.
    EClient* client = e_book_client_connect_sync(source, 1, nullptr, &error);
    // The source and the registry are needed only for connecting, so both references go before the
    // result is checked, on either outcome.
    g_object_unref(source);
    g_object_unref(registry);
    if (!client) {
        std::fprintf(stderr, "no address book: %s\n", error->message);
        return false;
    }
    GSList* contacts = nullptr;
    for (int index = 0; index < count; ++index) {
        // Prepending takes constant time, where appending would walk the list for each card; the
        // book gets the cards in reverse order.
        contacts = g_slist_prepend(contacts, e_contact_new_from_vcard(card(index).c_str()));
    }
    const bool added = e_book_client_add_contacts_sync(
        E_BOOK_CLIENT(client), contacts, E_BOOK_OPERATION_FLAG_NONE, nullptr, nullptr, &error);
    if (!added) {
        std::fprintf(stderr, "not added: %s\n", error->message);
    }
    // Frees the list together with the reference it holds on each contact, whether or not the
    // adding worked.
    g_slist_free_full(contacts, g_object_unref);
    g_object_unref(client);
    return added;
}

// Times constructing the manager as well as loading; the result is computed before the locals are
// destroyed, so tearing the store down is not included.
double load_ms(const std::u16string& location, int& loaded) {
    Listener listener;
    const Clock::time_point start = Clock::now();
    ContactManager store(listener, location);
    store.load_contacts();
    // Only contacts reported by the time load_contacts returns are counted.
    loaded = listener.count;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sets up both stores before timing either, then loads the folder first and the book second. The
// process id in the folder's name keeps parallel runs apart.
int run(int count) {
    const fs::path root =
        fs::temp_directory_path() / ("pelicardia-eds-bench-" + std::to_string(::getpid()));
    const fs::path folder = root / "cards";
    fs::create_directories(folder);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1); // the ids file
    for (int index = 0; index < count; ++index) {
        // The temporary stream closes at the end of the statement, so each file is written out
        // before the next one and before any load.
        std::ofstream(folder / ("card" + std::to_string(index) + ".vcf"), std::ios::binary)
            << card(index);
    }
    if (!fill_book(count)) {
        fs::remove_all(root);
        return 1;
    }
    int from_folder = 0;
    int from_book = 0;
    const double folder_ms = load_ms(platform::utf8_to_utf16(folder.string()), from_folder);
    const double book_ms = load_ms(u"eds:", from_book);
    std::printf("%-22s %8s %12s %14s\n", "store", "contacts", "load", "per contact");
    // Milliseconds times 1000 over the count gives microseconds per contact: 250 ms for 10,000
    // cards is 25 us. The count must not be zero.
    std::printf("%-22s %8d %9.1f ms %11.1f us\n", "vCard folder", from_folder, folder_ms,
                folder_ms * 1000 / count);
    std::printf("%-22s %8d %9.1f ms %11.1f us\n", "evolution-data-server", from_book, book_ms,
                book_ms * 1000 / count);
    fs::remove_all(root);
    // A store that reported more or fewer contacts than were written makes the run fail, even
    // though its times are printed.
    return from_folder == count && from_book == count ? 0 : 1;
}

} // namespace
} // namespace pelicardia

int main(int argc, char** argv) {
    int count = 10000;
    if (argc == 3 && std::strcmp(argv[1], "--count") == 0) {
        // Text that is no number becomes 0 in atoi and is raised to 1, which keeps the division
        // per contact valid.
        count = std::max(1, std::atoi(argv[2]));
    }
    return pelicardia::run(count);
}
