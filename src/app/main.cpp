#include "app/contact_application.h"
#include "contacts/services/card_exchange.h"
#include "contacts/services/eds_store.h"
#include "platform/device_profile.h"
#include "platform/instance_channel.h"
#include "platform/text.h"
#include "runtime/app_instance.h"
#include "runtime/log.h"

#include <cstdio>
#include <optional>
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

// "--import FILE..." and "--export FILE" work on the contacts folder and end; a running copy
// hears of the new cards through its folder watch. The exit status, or none for a command
// line of the program.
std::optional<int> exchange_cards(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command != "--import" && command != "--export") {
        return std::nullopt;
    }
    const std::u16string folder = platform::read_device_profile().contacts_folder;
    if (command == "--export") {
        if (argc != 3) {
            std::fputs("usage: pelicardia --export FILE.vcf\n", stderr);
            return 2;
        }
        if (!export_cards(folder, platform::utf8_to_utf16(argv[2]))) {
            std::fprintf(stderr, "pelicardia: %s could not be written\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc < 3) {
        std::fputs("usage: pelicardia --import FILE.vcf...\n", stderr);
        return 2;
    }
    const ImportReport report = import_cards(folder, {argv + 2, argv + argc});
    for (const std::string& problem : report.problems) {
        std::fprintf(stderr, "pelicardia: %s\n", problem.c_str());
    }
    std::printf("%d added, %d skipped (their UID is in the address book)\n", report.added,
                report.skipped);
    return report.problems.empty() ? 0 : 1;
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
    if (const std::optional<int> status = exchange_cards(argc, argv)) {
        return *status;
    }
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
