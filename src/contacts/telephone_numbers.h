#pragma once

#include "contacts/contact.h"
#include "contacts/forward.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

// A contact's telephone fields, in their order, packed into one string of UTF-8 (they come from
// UTF-8 cards): all that every contact keeps for call matching and dialling while its card is
// closed.
class TelephoneNumbers {
public:
    struct Number {
        bool mobile = false;
        std::u16string label;
        std::u16string value;
    };

    TelephoneNumbers() = default;
    // Keeps the fields for which is_telephone holds.
    explicit TelephoneNumbers(const std::vector<ContactField>& fields);

    std::vector<Number> list() const;
    // As fields of the card again, without what only the card knows of them (their own labels,
    // their lines).
    std::vector<ContactField> fields() const;
    bool operator==(const TelephoneNumbers&) const = default;

private:
    // Per number a byte of its kind and known label, then its label unless known and its value,
    // each after its length.
    std::string m_text;
};

// The label of the first number that holds number, as match tells; only numbers whose number key
// equals that of number are asked.
std::optional<std::u16string> owns_number(const TelephoneNumbers& numbers,
                                          std::u16string_view number, const NumberMatch& match);
// The number labelled primary, else the first; empty without one.
std::u16string primary_number(const TelephoneNumbers& numbers);

} // namespace pelicardia
