// The favorites file: what reads back writes and reads again to the same favorites.
#include "contacts/favorites.h"
#include "fuzz_support.h"

#include <vector>

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string path =
        fuzzing::write_scratch_file("favorites.xml", fuzzing::as_text(data, size));
    const std::vector<FavoriteRef> favorites = read_favorites(path);
    const std::u16string copy = fuzzing::write_scratch_file("favorites_copy.xml", "");
    fuzzing::require(write_favorites(copy, favorites), "favorites are written");
    fuzzing::require(read_favorites(copy) == favorites, "written favorites read back the same");
    return 0;
}
