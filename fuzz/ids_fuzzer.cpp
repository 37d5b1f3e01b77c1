// The file of lasting contact ids: a new key gets a fresh id that survives a save, and saving
// what was read is a fixed point.
#include "contacts/services/contact_ids.h"
#include "fuzz_support.h"
#include "platform/files.h"

#include <optional>

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string path = fuzzing::write_scratch_file("ids", fuzzing::as_text(data, size));
    ContactIds ids(path);
    const ContactId fresh = ids.id_for("fuzz \t\n\\ key");
    fuzzing::require(ids.save(), "the ids are saved");
    const std::optional<std::string> saved = platform::read_file(path);
    if (fresh == 0) {
        return 0; // every id is taken
    }
    ContactIds again(path);
    fuzzing::require(again.find("fuzz \t\n\\ key") == fresh, "a new key keeps its id over a save");
    again.alias("fuzz \t\n\\ key", fresh); // the same map, written anew
    fuzzing::require(again.save(), "the ids are saved again");
    fuzzing::require(platform::read_file(path) == saved,
                     "a save of what was read is a fixed point");
    return 0;
}
