/*
 * Derives from a contact's names what a sorted list needs, and gives its fields their captions.
 * sort_names lowercases the names and fills the gaps, make_sort_keys turns them into collation
 * keys and initials, and precedes and initial_letter both pick the leading name through ordered,
 * so the letter a contact is grouped under belongs to the key it is sorted by first. contact_line
 * works from the names as written. The keys hold no link to the contact and have to be made again
 * when its names change.
 */
#include "contacts/contact.h"

#include "contacts/name_order.h"

#include "graphics/picture.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

namespace pelicardia {

namespace {

// Comparing only the end of a number lets it match with or without its country or area code.
constexpr std::size_t number_key_length = 7;

// The keys in the order a mode compares them; the first is the one the letter bar groups by.
template <typename T>
std::tuple<T, T, T> ordered(T first, T last, T company, SortingMode mode) {
    switch (mode) {
    case SortingMode::first_name:
        return {first, last, company};
    case SortingMode::last_name:
        return {last, first, company};
    default:
        return {company, last, first};
    }
}

// Sorting by a person's name: the leading name, else the other one, else the company, in bold.
ContactLine person_line(const std::u16string& leading, const std::u16string& other,
                        const std::u16string& company) {
    // The space after the bold name parts it from the normal text on the same line.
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

// The result is a view into field or into a constant, so it must not outlive the field or a change
// to it.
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
    // Business2 becomes Work and Home2 becomes Home; a label such as Radio ends as Other.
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

// The const overload does the index check; casting const away is allowed because this object is
// not const.
ContactField& Contact::field(int index) {
    return const_cast<ContactField&>(std::as_const(*this).field(index));
}

SortNames sort_names(const Contact& contact) {
    const std::u16string first = platform::to_lower(contact.first_name);
    const std::u16string last = platform::to_lower(contact.last_name);
    const std::u16string company = platform::to_lower(contact.company);
    SortNames names;
    if (!first.empty()) {
        names.first = first;
        names.last = last;
    } else if (!last.empty()) {
        names.first = names.last = last;
    } else if (!company.empty()) {
        names.first = names.last = company;
    } else {
        return names;
    }
    names.company = company;
    if (last.empty()) {
        names.last = names.first;
    }
    // This has to follow the filling of last: a contact with only the last name "Smith" has
    // "smith" twice by now and gets "smithsmith" here, while Ann Smith gets "annsmith".
    if (company.empty()) {
        names.company = names.first + names.last;
    }
    return names;
}

SortKeys::SortKeys(const std::string (&orders)[3], const std::u16string (&initials)[3]) {
    const std::string parts[6] = {orders[0],
                                  orders[1],
                                  orders[2],
                                  platform::utf16_to_utf8(initials[0]),
                                  platform::utf16_to_utf8(initials[1]),
                                  platform::utf16_to_utf8(initials[2])};
    std::size_t size = 0;
    for (const std::string& part : parts) {
        size += part.size();
    }
    m_text.reserve(size); // exactly: every contact keeps its keys
    for (std::size_t i = 0; i < 6; ++i) {
        m_text += parts[i];
        if (i < 5) {
            // Five ends describe six parts, as the last part runs to the end of the text. Parts of
            // 4, 4, 6, 1, 1 and 1 bytes give the ends 4, 8, 14, 15 and 16 in a text of 17.
            m_ends[i] = static_cast<std::uint32_t>(m_text.size());
        }
    }
}

std::u16string SortKeys::initial(Name name) const {
    return platform::utf8_to_utf16(part(3 + static_cast<std::size_t>(name)));
}

SortKeys make_sort_keys(const Contact& contact, const NameOrder& order) {
    const SortNames names = sort_names(contact);
    if (names.first.empty()) {
        return {};
    }
    return SortKeys(
        {order.sort_key(names.first), order.sort_key(names.last), order.sort_key(names.company)},
        {order.initial(names.first), order.initial(names.last), order.initial(names.company)});
}

bool precedes(const SortKeys& a, const SortKeys& b, SortingMode mode) {
    // The tuples hold views into a and b, so comparing copies no text. String views compare as
    // unsigned bytes, and a later key counts only when the ones before it are equal.
    const auto orders = [mode](const SortKeys& keys) {
        return ordered(keys.order(SortKeys::first), keys.order(SortKeys::last),
                       keys.order(SortKeys::company), mode);
    };
    return orders(a) < orders(b);
}

std::u16string initial_letter(const SortKeys& keys, SortingMode mode) {
    return keys.initial(
        std::get<0>(ordered(SortKeys::first, SortKeys::last, SortKeys::company, mode)));
}

// Walks back from the end, then restores the order: "+49 (30) 555-0123" gives "5550123". A shorter
// number gives all its digits, and text without any gives an empty key.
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
