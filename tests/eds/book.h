#pragma once

// evolution-data-server as the tests' other programs see it, through libebook.

#include "contacts/services/vcard.h"
#include "support/child_process.h"

#include <csignal>
#include <libebook/libebook.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelicardia::testing {

// The default address book as another program sees it.
class Book {
public:
    Book() {
        GError* error = nullptr;
        m_registry = e_source_registry_new_sync(nullptr, &error);
        EXPECT_NE(m_registry, nullptr) << (error ? error->message : "");
        ESource* source = e_source_registry_ref_default_address_book(m_registry);
        m_client = E_BOOK_CLIENT(e_book_client_connect_sync(source, 1, nullptr, &error));
        g_object_unref(source);
        EXPECT_NE(m_client, nullptr) << (error ? error->message : "");
    }
    ~Book() {
        g_object_unref(m_client);
        g_object_unref(m_registry);
    }

    // The new contact's UID.
    std::string add(const std::string& vcard) {
        EContact* contact = e_contact_new_from_vcard(vcard.c_str());
        gchar* uid = nullptr;
        GError* error = nullptr;
        EXPECT_TRUE(e_book_client_add_contact_sync(m_client, contact, E_BOOK_OPERATION_FLAG_NONE,
                                                   &uid, nullptr, &error))
            << (error ? error->message : "");
        g_object_unref(contact);
        std::string text = uid ? uid : "";
        g_free(uid);
        return text;
    }
    void set(const std::string& uid, EContactField field, const std::string& value) {
        EContact* contact = nullptr;
        ASSERT_TRUE(
            e_book_client_get_contact_sync(m_client, uid.c_str(), &contact, nullptr, nullptr));
        e_contact_set(contact, field, value.c_str());
        EXPECT_TRUE(e_book_client_modify_contact_sync(m_client, contact, E_BOOK_OPERATION_FLAG_NONE,
                                                      nullptr, nullptr));
        g_object_unref(contact);
    }
    void remove(const std::string& uid) {
        EXPECT_TRUE(e_book_client_remove_contact_by_uid_sync(
            m_client, uid.c_str(), E_BOOK_OPERATION_FLAG_NONE, nullptr, nullptr));
    }
    // The contact's vCard lines, REV left out; empty when it is gone.
    std::vector<std::string> lines(const std::string& uid) const {
        EContact* contact = nullptr;
        if (!e_book_client_get_contact_sync(m_client, uid.c_str(), &contact, nullptr, nullptr)) {
            return {};
        }
        gchar* text = e_vcard_to_string(E_VCARD(contact), EVC_FORMAT_VCARD_30);
        const std::optional<Vcard> card = Vcard::parse(text);
        g_free(text);
        g_object_unref(contact);
        std::vector<std::string> found;
        for (const VcardProperty& property : card->properties()) {
            if (property.name != "REV") {
                found.push_back(property.raw);
            }
        }
        return found;
    }

private:
    ESourceRegistry* m_registry = nullptr;
    EBookClient* m_client = nullptr;
};

// The lines of after that differ from the line at the same place before; every line of after
// when the two are not of one length.
inline std::vector<std::string> changed_lines(const std::vector<std::string>& before,
                                              const std::vector<std::string>& after) {
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after.size() != before.size() || after[i] != before[i]) {
            changed.push_back(after[i]);
        }
    }
    return changed;
}

// A card of that name, "First Last", with the extra lines.
inline std::string card(const std::string& name, const std::string& extra = {}) {
    const std::size_t space = name.find(' ');
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nN:" + name.substr(space + 1) + ";" +
           name.substr(0, space) + ";;;\r\n" + extra + "END:VCARD\r\n";
}

// The address-book service's process, by the bus's owner of its name; 0 when none owns it.
inline pid_t service_process() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID",
        g_variant_new("(s)", "org.gnome.evolution.dataserver.AddressBook10"), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 process = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &process);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return static_cast<pid_t>(process);
}

// Kills the address-book service and waits until it is gone; false when none ran.
inline bool kill_service() {
    const pid_t service = service_process();
    return service > 0 && ::kill(service, SIGKILL) == 0 &&
           eventually([&] { return ::kill(service, 0) != 0; });
}

} // namespace pelicardia::testing
