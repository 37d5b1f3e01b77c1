// Loading a vCard folder into the Document, side by side with khard listing the same folder.
//
//   bench_contacts_bench [--runs N]
//
// The table of startup_table.h, the child loading the folder into a Document as the loader
// thread does; its own measure is that load alone.

#include "startup_table.h"

#include "contacts/document.h"
#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace pelicardia {
namespace {

// The child: loads the folder into a Document as the startup worker does and prints the
// contacts it holds and the seconds the load took inside the process.
int load_folder(const char* folder) {
    const bench::Clock::time_point start = bench::Clock::now();
    Document document(DocumentFiles{platform::utf8_to_utf16(folder), u"", u"favorites.xml", u""});
    document.store().load_contacts();
    document.finish_loading();
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    std::printf("%zu %.6f\n", document.all().size(), seconds);
    return 0;
}

} // namespace
} // namespace pelicardia

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        return pelicardia::load_folder(argv[2]);
    }
    int runs = 3;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return pelicardia::bench::run_startup_table(runs, {self.string(), "--load"},
                                                "Pelicardia's Document (in load: the load alone)");
}
