// A card file as a sync tool or another address book may leave it: every card parsed, mapped to
// a contact, every value decoded; the file written back parses to as many cards.
#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "fuzz_support.h"

#include <optional>

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<VcardFile> file = VcardFile::parse(fuzzing::as_text(data, size));
    if (!file) {
        return 0;
    }
    for (std::size_t index = 0; index < file->size(); ++index) {
        const Vcard& card = file->card(index);
        make_contact(read_details(card));
        card_uid(card);
        for (const VcardProperty& property : card.properties()) {
            split_components(decode_value(property, card.version()));
            decode_binary(property);
        }
    }
    const std::optional<VcardFile> again = VcardFile::parse(file->bytes());
    fuzzing::require(again && again->size() == file->size(),
                     "a parsed file's bytes parse to as many cards");
    return 0;
}
