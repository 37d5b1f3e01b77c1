// A contact's photo as a card carries it: JPEG or PNG bytes of any origin.
#include "contacts/services/photo_decoder.h"
#include "fuzz_support.h"

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzing::as_text(data, size);
    decode_photo(bytes, {96, 96});
    make_photo_picture(bytes, {64, 48});
    return 0;
}
