// A stand-in for the desktop's file chooser portal on the session bus, for the tests of the
// portal call: "fake_portal ADDRESS_FILE FILE...". Once it owns the portal's name it writes the
// bus address to ADDRESS_FILE; each OpenFile that asks for several vCard files is answered with
// the FILEs, any other with the "ended otherwise" response.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// GDBus checks incoming calls against this description before on_method sees them, so a method or
// argument type not declared here is refused. The Response signal is emitted by hand and needs no
// entry.
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

std::string address_file;
std::vector<std::string> answer_files;

// True when multiple is set and at least one filter holds the glob *.vcf; an absent option counts
// as no. Kind 0 marks a glob pattern, and the comparison is exact, so *.VCF does not match.
bool asks_for_several_vcards(GVariant* options) {
    gboolean multiple = FALSE;
    g_variant_lookup(options, "multiple", "b", &multiple);
    GVariant* filters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"));
    bool vcf = false;
    if (filters != nullptr) {
        GVariantIter filter_iter;
        g_variant_iter_init(&filter_iter, filters);
        const gchar* name = nullptr;
        GVariantIter* patterns = nullptr;
        // The name is borrowed, but each round allocates a new patterns iterator, which has to be
        // freed before the next.
        while (g_variant_iter_next(&filter_iter, "(&sa(us))", &name, &patterns)) {
            guint32 kind = 0;
            const gchar* pattern = nullptr;
            while (g_variant_iter_next(patterns, "(u&s)", &kind, &pattern)) {
                vcf = vcf || (kind == 0 && std::string(pattern) == "*.vcf");
            }
            g_variant_iter_free(patterns);
        }
        g_variant_unref(filters);
    }
    return multiple && vcf;
}

void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    // The null skips parent_window. The @ yields a reference to options that must be released;
    // token points into options, so handle is built before that.
    g_variant_get(parameters, "(&s&s@a{sv})", nullptr, &title, &options);
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // The request path uses the caller's unique name without its colon and with underscores for
    // dots: :1.42 with token abc ends in request/1_42/abc. Without a handle_token the last part is
    // t.
    std::string caller = sender + 1;
    for (char& c : caller) {
        c = c == '.' ? '_' : c;
    }
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + caller + "/" + token;
    const bool answered = asks_for_several_vcards(options);
    g_variant_unref(options);
    // The reply goes out before the signal, so the caller has the handle when Response arrives on
    // it.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& file : answer_files) {
        // The FILE arguments must be absolute paths: g_filename_to_uri gives null for a relative
        // one.
        gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
        g_variant_builder_add(&uris, "s", uri);
        g_free(uri);
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&uris));
    // Goes to the caller alone. The uris are included with response 2 as well; only the code tells
    // the two outcomes apart.
    g_dbus_connection_emit_signal(
        bus, sender, handle.c_str(), "org.freedesktop.portal.Request", "Response",
        g_variant_new("(u@a{sv})", answered ? 0u : 2u, g_variant_builder_end(&results)), nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GError**, gpointer) {
    return g_variant_new_uint32(4);
}

// Runs once the name is owned, so the address file's appearance tells a waiting test that the
// portal can be called.
void on_name_acquired(GDBusConnection*, const gchar*, gpointer) {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    g_file_set_contents(address_file.c_str(), address ? address : "", -1, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: fake_portal ADDRESS_FILE FILE...\n", stderr);
        return 2;
    }
    address_file = argv[1];
    answer_files.assign(argv + 2, argv + argc);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    const GDBusInterfaceVTable table{on_method, on_property, nullptr, {}};
    // The object is registered before the name is requested, so a client that finds the name finds
    // the object too.
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                      &table, nullptr, nullptr, nullptr);
    g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 on_name_acquired, nullptr, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Nothing here quits the loop; the process runs until it is ended from outside or loses the
    // bus.
    g_main_loop_run(loop);
    return 0;
}
