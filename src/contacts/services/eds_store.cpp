#include "contacts/services/eds_store.h"

#include "contacts/services/contact_manager.h"
#include "contacts/services/eds_store_module.h"
#include "platform/runtime_folder.h"
#include "platform/shared_module.h"
#include "runtime/log.h"

#include <gio/gio.h>

namespace pelicardia {

namespace {

// What the module handed out, or null when it or libebook cannot be loaded; said once in the log.
const EdsStoreModule* eds_store_module() {
    // The initializer runs once, even if several threads arrive together. A failed load is
    // remembered as null and not tried again until the program restarts.
    static const EdsStoreModule* const entry = [] {
        // Static because the functions behind the returned pointer belong to the module, which has
        // to outlast every call made through them.
        static platform::SharedModule module =
            platform::SharedModule::beside_executable(eds_store_module_file);
        using Entry = const EdsStoreModule*();
        const auto function = module.function<Entry>(eds_store_module_entry);
        if (!function) {
            log() << "EDS: the address book service cannot be used: " << module.error() << "\n";
            return static_cast<const EdsStoreModule*>(nullptr);
        }
        return function();
    }();
    return entry;
}

// An address book whose store cannot be loaded answers as one whose service does not.
class UnreachableStore final : public ContactBackend {
public:
    void load_contacts() override {}
    bool attach_window(platform::WindowHandle) override { return false; }
    bool has_changes_pending() const override { return false; }
    bool deliver_notices(std::uint32_t) override { return false; }
    bool reload_contact(Contact&) override { return false; }
    SaveResult save_contact(const Contact&, const Contact&) override {
        // Not failed, which would mean that the card itself is gone or cannot be read or written.
        return SaveResult::unreachable;
    }
    bool is_reachable() const override { return false; }
    bool is_read_only(ContactId) const override { return false; }
    std::string key_of(ContactId) const override { return {}; }
    ContactId find_by_key(const std::string&) const override { return 0; }
    std::optional<Vcard> card_of(ContactId) const override { return std::nullopt; }
    bool delete_contact(ContactId) override { return false; }
    void show_contact(ContactId) override {}
    SaveResult add_contact(const Contact&) override { return SaveResult::unreachable; }
    SharedRef<Picture> read_photo(ContactId, Point, std::stop_token) const override { return {}; }
};

} // namespace

std::vector<AddressBook> list_address_books() {
    const EdsStoreModule* module = eds_store_module();
    return module ? module->list_address_books() : std::vector<AddressBook>();
}

bool address_book_service_answers() {
    // Without a bus address GLib would try to start a bus of its own.
    const std::string runtime = platform::runtime_folder();
    // Either the variable or the socket file is enough: with the runtime folder /run/user/1000,
    // the file is /run/user/1000/bus. An empty folder is ruled out first, or the test would look
    // at /bus in the root.
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.empty() || !g_file_test((runtime + "/bus").c_str(), G_FILE_TEST_EXISTS))) {
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    bool found = false;
    // The second list, of services the bus can start, is asked for only when the name is not among
    // the running ones.
    for (const char* method : {"ListNames", "ListActivatableNames"}) {
        // Blocks the calling thread, up to the default timeout that -1 selects. A failed call
        // counts as a list without the name.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) {
            continue;
        }
        GVariantIter* names = nullptr;
        g_variant_get(reply, "(as)", &names);
        // The names are borrowed from the reply, so they are not freed one by one and the reply is
        // released only after the loop.
        for (const gchar* name = nullptr; !found && g_variant_iter_next(names, "&s", &name);) {
            found = std::string_view(name) == address_book_service;
        }
        g_variant_iter_free(names);
        g_variant_unref(reply);
        if (found) {
            break;
        }
    }
    // Drops only the reference taken here; GLib shares the session connection within the process.
    g_object_unref(bus);
    return found;
}

std::unique_ptr<ContactBackend> make_eds_backend(ContactManager& front, std::string book_uid) {
    if (const EdsStoreModule* module = eds_store_module()) {
        return module->make_backend(front, std::move(book_uid));
    }
    return std::make_unique<UnreachableStore>();
}

} // namespace pelicardia
