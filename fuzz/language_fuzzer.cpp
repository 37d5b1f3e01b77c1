// A language file.
#include "fuzz_support.h"
#include "skin/language.h"

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string path =
        fuzzing::write_scratch_file("language.lng", fuzzing::as_text(data, size));
    LanguageTable table;
    // Malformed content is no reason for load to fail: the file was just written, so false here
    // counts as a broken property whatever the bytes hold.
    fuzzing::require(table.load(path), "a written language file opens");
    for (const auto& [key, text] : table.texts()) {
        fuzzing::require(table.translate(key, u"") == text, "every key translates to its text");
    }
    return 0;
}
