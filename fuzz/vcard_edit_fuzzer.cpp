// An edit of one detail of a file's first card, as the card screen saves it: the file written
// back must parse again, with the edited detail as given and every other detail, of this card
// and of the file's other cards, as it was.
#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

using namespace pelicardia;

namespace {

// Details counted by their place among properties of one kind: setting the second e-mail of a
// card without a first one gives it its first.
bool is_counted(Detail detail) {
    return detail == Detail::business2 || detail == Detail::home2 || detail == Detail::e_mail_2 ||
           detail == Detail::e_mail_3;
}

// A line break written as 2.1's quoted-printable =0D=0A reads back as CR LF, as other readers
// take it too.
bool same_text(std::u16string read, std::u16string_view written) {
    for (std::size_t at = read.find(u"\r\n"); at != std::u16string::npos;
         at = read.find(u"\r\n", at)) {
        read.erase(at, 1);
    }
    return read == written;
}

// A detail of white space alone counts as none, as the contact shows it.
bool same_detail(const std::u16string& a, const std::u16string& b) {
    const auto blank = [](const std::u16string& text) {
        return text.find_first_not_of(u" \t\r\n\f\v") == std::u16string::npos;
    };
    return a == b || (blank(a) && blank(b));
}

// Values with what a writer must escape. A blank value, which removes the property, is left out:
// a later property of the kind then gives the detail, by design.
constexpr std::array<std::u16string_view, 6> values = {u"Zo\u00EB", u"a;b",        u"c,d",
                                                       u"back\\",   u"two\nlines", u"colon: here"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t detail = data[0] % detail_count;
    const std::u16string_view value = values[data[1] % values.size()];
    std::optional<VcardFile> file = VcardFile::parse(fuzzing::as_text(data + 2, size - 2));
    if (!file) {
        return 0;
    }
    std::vector<CardDetails> others;
    for (std::size_t index = 1; index < file->size(); ++index) {
        others.push_back(read_details(file->card(index)));
    }
    Vcard& card = file->card(0);
    const CardDetails before = read_details(card);
    // The first N counts: whether it gives a family or a given name.
    const auto name =
        std::find_if(card.properties().begin(), card.properties().end(),
                     [](const VcardProperty& property) { return property.name == "N"; });
    bool has_name = false;
    if (name != card.properties().end()) {
        const std::vector<std::string> parts =
            split_components(decode_value(*name, card.version()));
        const auto blank = [](const std::string& part) {
            return unescape_value(part).find_first_not_of(" \t\r\n\f\v") == std::string::npos;
        };
        has_name = (!parts.empty() && !blank(parts[0])) || (parts.size() > 1 && !blank(parts[1]));
    }
    if (is_counted(static_cast<Detail>(detail)) && before[detail].empty()) {
        return 0;
    }
    EditedDetails edit;
    edit[detail] = std::u16string(value);
    write_details(card, edit);
    const std::optional<VcardFile> again = VcardFile::parse(file->bytes());
    fuzzing::require(again && again->size() == file->size(), "an edited file parses again");
    for (std::size_t index = 1; index < again->size(); ++index) {
        fuzzing::require(read_details(again->card(index)) == others[index - 1],
                         "an edit keeps the file's other cards");
    }
    const CardDetails after = read_details(again->card(0));
    for (std::size_t other = 0; other < detail_count; ++other) {
        if (other == detail) {
            fuzzing::require(same_text(after[other], value),
                             "the edited detail reads back as written");
        } else if (static_cast<Detail>(other) == Detail::first_name && !has_name) {
            // A card without a person's name shows its FN, company, nickname, e-mail or number in
            // its place, which the edit may change.
            continue;
        } else {
            fuzzing::require(same_detail(after[other], before[other]),
                             "an edit keeps every other detail");
        }
    }
    return 0;
}
