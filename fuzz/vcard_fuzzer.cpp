// A card file as a sync tool or another address book may leave it: parsed, mapped to a contact,
// every value decoded.
#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "fuzz_support.h"

#include <optional>

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Vcard> card = Vcard::parse(fuzzing::as_text(data, size));
    if (!card) {
        return 0;
    }
    make_contact(read_details(*card));
    card_uid(*card);
    for (const VcardProperty& property : card->properties()) {
        split_components(decode_value(property));
        decode_binary(property);
    }
    fuzzing::require(Vcard::parse(card->text()).has_value(), "a parsed card's text parses");
    return 0;
}
