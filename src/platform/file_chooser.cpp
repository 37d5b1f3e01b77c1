/*
 * Asks the desktop portal over D-Bus for vCard files and makes its asynchronous answer look like a
 * plain blocking call. choose_vcard_files opens a private bus connection, subscribes to the
 * response signal, sends the request and then runs its own main context until on_response has
 * filled the Answer on its stack. Failures on the way are not reported separately: they end in an
 * empty list, or in false from file_chooser_available. The unique_ptr aliases release the GLib
 * objects on each way out.
 */
#include "platform/file_chooser.h"

#include "platform/text.h"

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <string>

namespace pelicardia::platform {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";
// A portal that is there answers at once; one being started by the bus takes a moment.
constexpr int answer_ms = 3000;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct ContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
using Bus = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;
using Context = std::unique_ptr<GMainContext, ContextUnref>;

// A connection of its own rather than the shared one, so that it follows the environment's
// address and closes with its owner. Without an address there is no bus: none is started.
Bus session_bus() {
    const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr) {
        return nullptr;
    }
    // As a message bus connection it registers with the bus while it is being opened, which gives
    // it the unique name that request_path needs.
    const auto flags =
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
    return Bus(bus);
}

// Takes over the floating reference of the parameters. The result is null on an error, a timeout
// or a reply of another type; the error's details are dropped.
Variant call_portal(GDBusConnection* bus, const char* interface, const char* method,
                    GVariant* parameters, const char* reply_type) {
    return Variant(g_dbus_connection_call_sync(
        bus, portal_name, portal_path, interface, method, parameters, G_VARIANT_TYPE(reply_type),
        G_DBUS_CALL_FLAGS_NONE, answer_ms, nullptr, nullptr));
}

// The portal's request object for this token, as the portal names it.
std::string request_path(GDBusConnection* bus, const std::string& token) {
    // A unique name such as ":1.42" loses its colon and becomes "1_42", because an object path
    // allows neither colons nor dots.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    sender.erase(0, 1);
    for (char& c : sender) {
        if (c == '.') {
            c = '_';
        }
    }
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

GVariant* vcard_options(const std::string& token) {
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    // Kind 0 is a file name pattern and kind 1 a MIME type; a file that fits one of the three is
    // offered.
    g_variant_builder_add(&patterns, "(us)", 0u, "*.vcf");
    g_variant_builder_add(&patterns, "(us)", 0u, "*.vcard");
    g_variant_builder_add(&patterns, "(us)", 1u, "text/vcard");
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    g_variant_builder_add(&filters, "(s@a(us))", "vCard", g_variant_builder_end(&patterns));
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    // This must be the token that request_path was given, or the subscription listens on the wrong
    // object.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
    return g_variant_builder_end(&options);
}

struct Answer {
    bool done = false;
    std::vector<std::u16string> files;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                 GVariant* parameters, gpointer data) {
    auto& answer = *static_cast<Answer*>(data);
    // Set before anything can return, so that a cancelled or unusable answer ends the wait too.
    answer.done = true;
    guint32 response = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    const Variant owned(results);
    const gchar** uris = nullptr;
    // Any response but 0 means that the user cancelled or the dialog ended in some other way.
    if (response != 0 || !g_variant_lookup(results, "uris", "^a&s", &uris)) {
        return;
    }
    for (const gchar** uri = uris; *uri != nullptr; ++uri) {
        // A URI that names no local file gives null here and is left out.
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            answer.files.push_back(utf8_to_utf16(path));
            g_free(path);
        }
    }
    // Only the array is freed: its strings belong to the results, which the owned variant keeps
    // alive until the return.
    g_free(uris);
}

// Subscribed in the thread's own context, which the wait below runs.
guint await_response(GDBusConnection* bus, const std::string& request, Answer& answer) {
    return g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.freedesktop.portal.Request", "Response", request.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_response, &answer, nullptr);
}

} // namespace

bool file_chooser_available() {
    const Bus bus = session_bus();
    return bus && call_portal(bus.get(), "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", chooser_interface, "version"), "(v)");
}

std::vector<std::u16string> choose_vcard_files(std::u16string_view title) {
    static std::atomic<int> requests = 0;
    const Context context(g_main_context_new());
    // Pushed before the subscription is made, because GDBus delivers a signal in the context that
    // was the thread's default when it was subscribed.
    g_main_context_push_thread_default(context.get());
    Answer answer;
    if (const Bus bus = session_bus()) {
        // The counter gives each request of this process its own path, so a late answer to an
        // earlier one is not taken for this one.
        const std::string token = "pelicardia" + std::to_string(++requests);
        std::string request = request_path(bus.get(), token);
        // Subscribed before the call goes out; an answer that came between the call and a later
        // subscription would be lost and the loop would wait on.
        guint subscription = await_response(bus.get(), request, answer);
        const Variant handle = call_portal(
            bus.get(), chooser_interface, "OpenFile",
            g_variant_new("(ss@a{sv})", "", utf16_to_utf8(title).c_str(), vcard_options(token)),
            "(o)");
        const char* given = nullptr;
        if (handle) {
            g_variant_get(handle.get(), "(&o)", &given);
        } else {
            // No request was made, so no signal will come; this skips the loop.
            answer.done = true;
        }
        if (given != nullptr && request != given) {
            // An older portal chose a name of its own.
            g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
            request = given;
            subscription = await_response(bus.get(), request, answer);
        }
        while (!answer.done && !g_dbus_connection_is_closed(bus.get())) {
            g_main_context_iteration(context.get(), TRUE);
        }
        g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    }
    g_main_context_pop_thread_default(context.get());
    return answer.files;
}

} // namespace pelicardia::platform
