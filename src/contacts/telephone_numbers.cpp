/*
 * Packs telephone fields into a byte string and unpacks them again for callers. The constructor
 * writes a head byte per number, then the label if it is not a known one, then the value; list()
 * walks the same layout in the same order, so the two must change together. fields(), owns_number
 * and primary_number all go through list(), which builds new strings on every call.
 */
#include "contacts/telephone_numbers.h"

#include "contacts/number_match.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace pelicardia {

namespace {

// Each piece after its length in bytes, seven bits to a byte, the last byte without the high bit.
void put(std::string& text, std::u16string_view piece) {
    // The length counts UTF-8 bytes, not characters, so the conversion comes first. A length of
    // 200 is written as 0xC8 (72 with the high bit) and then 0x01.
    const std::string bytes = platform::utf16_to_utf8(piece);
    std::size_t length = bytes.size();
    for (; length >= 0x80; length >>= 7) {
        text += static_cast<char>((length & 0x7F) | 0x80);
    }
    text += static_cast<char>(length);
    text += bytes;
}

// Reads one piece that put wrote and moves text past it. It trusts the layout and does not check
// for an early end. The bytes 0xC8, 0x01 give 72 + (1 << 7) = 200.
std::u16string take(std::string_view& text) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(text.front());
        text.remove_prefix(1);
        length |= std::size_t{byte & 0x7FU} << shift;
        if (byte < 0x80) {
            break;
        }
    }
    const std::string_view piece = text.substr(0, length);
    text.remove_prefix(length);
    return platform::utf8_to_utf16(piece);
}

// The store's own labels, which nearly every number has, take no room of their own: a number's
// first byte holds the index of its label here plus one (0 for a label written out) and whether
// it is a mobile.
constexpr std::array<std::u16string_view, 7> known_labels = {
    u"",
    field_label::business,
    field_label::business2,
    field_label::home,
    field_label::home2,
    field_label::radio,
    field_label::primary,
};

// An unlabelled mobile gives 1 << 1 | 1 = 3, and a business number that is no mobile gives 2 << 1
// = 4. The highest head is 15, so the shift in the constructor never meets a negative char.
char head_of(const ContactField& field) {
    const auto known = std::find(known_labels.begin(), known_labels.end(), field.label);
    const auto code = known == known_labels.end() ? 0 : known - known_labels.begin() + 1;
    return static_cast<char>(code << 1 | (field.kind == field_kind::mobile ? 1 : 0));
}

} // namespace

TelephoneNumbers::TelephoneNumbers(const std::vector<ContactField>& fields) {
    for (const ContactField& field : fields) {
        if (is_telephone(field)) {
            const char head = head_of(field);
            m_text += head;
            if (head >> 1 == 0) {
                put(m_text, field.label);
            }
            put(m_text, field.value);
        }
    }
    m_text.shrink_to_fit();
}

std::vector<TelephoneNumbers::Number> TelephoneNumbers::list() const {
    std::vector<Number> numbers;
    for (std::string_view rest = m_text; !rest.empty();) {
        const auto head = static_cast<unsigned char>(rest.front());
        rest.remove_prefix(1);
        // The label must be taken before the value, since both calls advance rest through the same
        // bytes.
        std::u16string label =
            head >> 1 == 0 ? take(rest) : std::u16string(known_labels[(head >> 1) - 1]);
        numbers.push_back({(head & 1) != 0, std::move(label), take(rest)});
    }
    return numbers;
}

std::vector<ContactField> TelephoneNumbers::fields() const {
    std::vector<ContactField> fields;
    for (const Number& number : list()) {
        fields.push_back(
            {.kind = std::u16string(number.mobile ? field_kind::mobile : field_kind::phone),
             .label = number.label,
             .value = number.value});
    }
    return fields;
}

// A number without a label gives an empty string, which is still a match; nullopt alone means that
// no number matched.
std::optional<std::u16string> owns_number(const TelephoneNumbers& numbers,
                                          std::u16string_view number, const NumberMatch& match) {
    const std::u16string key = number_key(number);
    for (const TelephoneNumbers::Number& own : numbers.list()) {
        if (number_key(own.value) == key && match.same_number(own.value, number)) {
            return own.label;
        }
    }
    return std::nullopt;
}

std::u16string primary_number(const TelephoneNumbers& numbers) {
    const std::vector<TelephoneNumbers::Number> list = numbers.list();
    const auto primary = std::find_if(list.begin(), list.end(), [](const auto& number) {
        return number.label == field_label::primary;
    });
    if (primary != list.end()) {
        return primary->value;
    }
    return list.empty() ? std::u16string() : list.front().value;
}

} // namespace pelicardia
