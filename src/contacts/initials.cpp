/*
 * Builds the short text of an avatar from a contact's names. Each name is cut to its first
 * grapheme cluster and that cluster's first code point is put in title case; the company is
 * consulted when both personal names yield nothing, which includes names of only spaces and tabs.
 */
#include "contacts/initials.h"

#include "contacts/contact.h"
#include "graphics/text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace pelicardia {

namespace {

// The first grapheme cluster of a name, its leading space left out.
std::u16string first_character(std::u16string_view name) {
    const std::size_t begin = name.find_first_not_of(u" \t");
    if (begin == std::u16string_view::npos) {
        return {};
    }
    name.remove_prefix(begin);
    const std::vector<std::size_t> starts = cluster_starts(name);
    // starts[1] is where the second cluster begins; a name of a single cluster is taken whole.
    const std::u16string_view cluster = name.substr(0, starts.size() > 1 ? starts[1] : name.size());
    std::size_t next = 0;
    const char32_t first = next_code_point(cluster, next);
    std::u16string result;
    const UChar32 title = u_totitle(static_cast<UChar32>(first));
    if (U_IS_BMP(title)) {
        result += static_cast<char16_t>(title);
    } else {
        result += static_cast<char16_t>(U16_LEAD(title));
        result += static_cast<char16_t>(U16_TRAIL(title));
    }
    // The rest of the cluster follows unchanged, so "e" with a combining acute becomes "E" with
    // the same accent.
    result += cluster.substr(next);
    return result;
}

} // namespace

std::u16string avatar_initials(const Contact& contact) {
    const std::u16string first = first_character(contact.first_name);
    const std::u16string last = first_character(contact.last_name);
    if (first.empty() && last.empty()) {
        return first_character(contact.company);
    }
    return first + last;
}

} // namespace pelicardia
