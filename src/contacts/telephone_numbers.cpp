#include "contacts/telephone_numbers.h"

#include "contacts/number_match.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pelicardia {

namespace {

constexpr std::size_t length_units = 2; // a length of up to 32 bits in two code units

void put(std::u16string& text, std::u16string_view piece) {
    const auto length = static_cast<std::uint32_t>(piece.size());
    text += static_cast<char16_t>(length >> 16);
    text += static_cast<char16_t>(length & 0xFFFF);
    text += piece;
}

std::u16string_view take(std::u16string_view& text) {
    const std::size_t length = std::size_t{text[0]} << 16 | text[1];
    const std::u16string_view piece = text.substr(length_units, length);
    text.remove_prefix(length_units + length);
    return piece;
}

} // namespace

TelephoneNumbers::TelephoneNumbers(const std::vector<ContactField>& fields) {
    std::size_t size = 0;
    for (const ContactField& field : fields) {
        if (is_telephone(field)) {
            size += 1 + 2 * length_units + field.label.size() + field.value.size();
        }
    }
    m_text.reserve(size);
    for (const ContactField& field : fields) {
        if (is_telephone(field)) {
            m_text += field.kind == field_kind::mobile ? u'm' : u'p';
            put(m_text, field.label);
            put(m_text, field.value);
        }
    }
}

std::vector<TelephoneNumbers::Number> TelephoneNumbers::list() const {
    std::vector<Number> numbers;
    for (std::u16string_view rest = m_text; !rest.empty();) {
        const bool mobile = rest.front() == u'm';
        rest.remove_prefix(1);
        const std::u16string_view label = take(rest);
        numbers.push_back({mobile, label, take(rest)});
    }
    return numbers;
}

std::vector<ContactField> TelephoneNumbers::fields() const {
    std::vector<ContactField> fields;
    for (const Number& number : list()) {
        fields.push_back(
            {.kind = std::u16string(number.mobile ? field_kind::mobile : field_kind::phone),
             .label = std::u16string(number.label),
             .value = std::u16string(number.value)});
    }
    return fields;
}

std::optional<std::u16string> owns_number(const TelephoneNumbers& numbers,
                                          std::u16string_view number, const NumberMatch& match) {
    const std::u16string key = number_key(number);
    for (const TelephoneNumbers::Number& own : numbers.list()) {
        if (number_key(own.value) == key && match.same_number(own.value, number)) {
            return std::u16string(own.label);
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
        return std::u16string(primary->value);
    }
    return list.empty() ? std::u16string() : std::u16string(list.front().value);
}

} // namespace pelicardia
