#include "contacts/contact.h"

#include "contacts/name_order.h"
#include "contacts/number_match.h"

#include "graphics/picture.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

namespace pelicardia {

namespace {

constexpr std::size_t number_key_length = 7;

// The keys in the order a mode compares them; the first is the one the letter bar groups by.
template <typename T>
auto ordered(const T& first, const T& last, const T& company, SortingMode mode) {
    switch (mode) {
    case SortingMode::first_name:
        return std::tie(first, last, company);
    case SortingMode::last_name:
        return std::tie(last, first, company);
    default:
        return std::tie(company, last, first);
    }
}

// Sorting by a person's name: the leading name, else the other one, else the company, in bold.
ContactLine person_line(const std::u16string& leading, const std::u16string& other,
                        const std::u16string& company) {
    if (!leading.empty()) {
        return {leading + u" ", other, company};
    }
    if (!other.empty()) {
        return {other + u" ", {}, company};
    }
    // A company alone is the row's name; it is not said again below.
    if (!company.empty()) {
        return {company + u" ", {}, {}};
    }
    return {};
}

ContactLine company_line(const Contact& contact) {
    if (!contact.company.empty()) {
        return {contact.company, {}, contact.first_name + u" " + contact.last_name};
    }
    if (!contact.first_name.empty()) {
        return {contact.first_name + u" ", contact.last_name, {}};
    }
    if (!contact.last_name.empty()) {
        return {contact.last_name + u" ", {}, {}};
    }
    return {};
}

} // namespace

bool is_telephone(const ContactField& field) {
    return field.kind == field_kind::phone || field.kind == field_kind::mobile;
}

std::u16string primary_number(const Contact& contact) {
    const ContactField* first = nullptr;
    for (const ContactField& field : contact.fields) {
        if (!is_telephone(field)) {
            continue;
        }
        if (field.label == field_label::primary) {
            return field.value;
        }
        if (first == nullptr) {
            first = &field;
        }
    }
    return first != nullptr ? first->value : std::u16string();
}

std::u16string_view shown_label(const ContactField& field) {
    namespace label = field_label;
    if (!field.writable) {
        return field.label;
    }
    if (!field.own_label.empty()) {
        return field.own_label;
    }
    if (field.kind == field_kind::mobile) {
        return label::mobile;
    }
    if (field.kind == field_kind::phone) {
        if (field.label == label::business || field.label == label::business2) {
            return label::work;
        }
        return field.label == label::home || field.label == label::home2 ? label::home
                                                                         : label::other;
    }
    if (field.kind == field_kind::e_mail || field.kind == field_kind::url) {
        return {};
    }
    return field.label;
}

Contact::Contact() = default;
Contact::Contact(const Contact& other) = default;
Contact::Contact(Contact&& other) noexcept = default;
Contact& Contact::operator=(const Contact& other) = default;
Contact& Contact::operator=(Contact&& other) noexcept = default;
Contact::~Contact() = default;

const ContactField& Contact::field(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= fields.size()) {
        fatal_error(u"Contact::field", u"index is invalid");
    }
    return fields[static_cast<std::size_t>(index)];
}

ContactField& Contact::field(int index) {
    return const_cast<ContactField&>(std::as_const(*this).field(index));
}

SortKeys make_sort_keys(const Contact& contact, const NameOrder& order) {
    const std::u16string first = platform::to_lower(contact.first_name);
    const std::u16string last = platform::to_lower(contact.last_name);
    const std::u16string company = platform::to_lower(contact.company);
    SortKeys keys;
    if (!first.empty()) {
        keys.first_key = first;
        keys.last_key = last;
    } else if (!last.empty()) {
        keys.first_key = keys.last_key = last;
    } else if (!company.empty()) {
        keys.first_key = keys.last_key = company;
    } else {
        return keys;
    }
    keys.company_key = company;
    if (last.empty()) {
        keys.last_key = keys.first_key;
    }
    if (company.empty()) {
        keys.company_key = keys.first_key + keys.last_key;
    }
    keys.first_order = order.sort_key(keys.first_key);
    keys.last_order = order.sort_key(keys.last_key);
    keys.company_order = order.sort_key(keys.company_key);
    keys.first_initial = order.initial(keys.first_key);
    keys.last_initial = order.initial(keys.last_key);
    keys.company_initial = order.initial(keys.company_key);
    return keys;
}

bool precedes(const SortKeys& a, const SortKeys& b, SortingMode mode) {
    return ordered(a.first_order, a.last_order, a.company_order, mode) <
           ordered(b.first_order, b.last_order, b.company_order, mode);
}

std::u16string initial_letter(const SortKeys& keys, SortingMode mode) {
    return std::get<0>(ordered(keys.first_initial, keys.last_initial, keys.company_initial, mode));
}

std::u16string number_key(std::u16string_view text) {
    std::u16string digits;
    for (auto unit = text.rbegin(); unit != text.rend() && digits.size() < number_key_length;
         ++unit) {
        if (*unit >= u'0' && *unit <= u'9') {
            digits.push_back(*unit);
        }
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::optional<std::u16string> owns_number(const Contact& contact, std::u16string_view number,
                                          const NumberMatch& match) {
    const std::u16string key = number_key(number);
    const auto owner =
        std::find_if(contact.fields.begin(), contact.fields.end(), [&](const ContactField& field) {
            return is_telephone(field) && number_key(field.value) == key &&
                   match.same_number(field.value, number);
        });
    if (owner == contact.fields.end()) {
        return std::nullopt;
    }
    return owner->label;
}

ContactLine contact_line(const Contact& contact, SortingMode mode) {
    switch (mode) {
    case SortingMode::first_name:
        return person_line(contact.first_name, contact.last_name, contact.company);
    case SortingMode::last_name:
        return person_line(contact.last_name, contact.first_name, contact.company);
    case SortingMode::company:
        return company_line(contact);
    }
    return {};
}

} // namespace pelicardia
