#pragma once

#include "contacts/forward.h"

#include <optional>
#include <string_view>
#include <vector>

namespace pelicardia {

inline constexpr std::u16string_view favorites_file = u"%app_path%/favorites.xml";

// The ids of the favorites file in file order: every child of "fs" with an "id" that parses,
// whatever its name. A missing or malformed file, or one without "fs", lists none.
std::vector<ContactId> read_favorites(std::u16string_view path);
// An "fs" element holding one "f" per id, with the id in decimal; the file is replaced
// atomically.
bool write_favorites(std::u16string_view path, const std::vector<ContactId>& ids);

// White space, one optional sign, then the decimal digits up to the first other character; no
// digit, or a number outside the id range, is no id.
std::optional<ContactId> parse_contact_id(std::u16string_view text);

} // namespace pelicardia
