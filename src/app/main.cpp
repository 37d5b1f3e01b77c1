#include "app/contact_application.h"
#include "contacts/services/eds_store.h"
#include "platform/instance_channel.h"
#include "platform/text.h"
#include "runtime/app_instance.h"
#include "runtime/log.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

namespace {

constexpr char16_t application_name[] = u"Pelicardia";
constexpr Color white = {255, 255, 255, 255};

// The program's arguments as one command line, separated by single spaces.
std::u16string command_line(int argc, char** argv) {
    std::u16string result;
    for (int index = 1; index < argc; ++index) {
        if (index > 1) {
            result += u' ';
        }
        result += platform::utf8_to_utf16(argv[index]);
    }
    return result;
}

// One line a book: its source UID (for PELICARDIA_CONTACTS=eds:UID), a star for the default one,
// and its name.
int list_books() {
    const std::vector<AddressBook> books = list_address_books();
    if (books.empty()) {
        std::fprintf(stderr, "pelicardia: evolution-data-server does not answer\n");
        return 1;
    }
    for (const AddressBook& book : books) {
        std::printf("%s\t%s\t%s\n", book.uid.c_str(), book.is_default ? "*" : "",
                    book.name.c_str());
    }
    return 0;
}

void run_application(AppInstance& instance) {
    // The loader thread starts with the application, before the watcher can have its window.
    platform::hold_termination_signals();
    ContactApplication application;
    application.set_clear_color(white);
    instance.release_startup_mutex();
    application.set_keep_awake(false);
    if (application.window() == 0) {
        return;
    }
    const platform::TerminationWatcher watcher(application.window());
    application.run();
}

} // namespace

} // namespace pelicardia

int main(int argc, char** argv) {
    using namespace pelicardia;
    if (argc == 2 && std::string_view(argv[1]) == "--list-books") {
        return list_books();
    }
    hold_log_file();
    AppInstance instance;
    if (!instance.show_running_instance(command_line(argc, argv), application_name)) {
        release_log_file();
        run_application(instance);
    }
    return 0;
}
