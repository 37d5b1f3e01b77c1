/*
 * Gives a fuzz target a folder of its own, a way to put input there as a file, and an abort for a
 * broken property. LLVMFuzzerInitialize calls scratch_folder first, whose static initialiser makes
 * the folder once; write_scratch_file later joins its names to the same path and hands its own
 * failure to require.
 */
#include "fuzz_support.h"

#include "platform/files.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace pelicardia::fuzzing {

// Never destroyed: the exit handler that removes the folder runs after static destructors.
const std::string& scratch_folder() {
    static const std::string* const folder = new std::string([] {
        const char* base = std::getenv("TMPDIR");
        // The process id keeps fuzzers that run side by side apart: process 412 without TMPDIR
        // gets /tmp/pelicardia-fuzz-412.
        const std::filesystem::path path = std::filesystem::path(base ? base : "/tmp") /
                                           ("pelicardia-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
            ::setenv(name, path.c_str(), 1);
        }
        // The handler may call scratch_folder, for it runs at exit, when the static is already
        // set.
        std::atexit([] { std::filesystem::remove_all(scratch_folder()); });
        return path.string();
    }());
    return *folder;
}

std::u16string write_scratch_file(std::string_view name, std::string_view bytes) {
    const std::u16string path = platform::utf8_to_utf16(scratch_folder() + "/" + std::string(name));
    require(platform::replace_file(path, bytes), "the scratch file could not be written");
    return path;
}

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

} // namespace pelicardia::fuzzing

// The folder is made, and the environment changed, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelicardia::fuzzing::scratch_folder();
    return 0;
}
