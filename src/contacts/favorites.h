#pragma once

#include "contacts/forward.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

inline constexpr std::u16string_view favorites_file = u"%app_path%/favorites.xml";

// The favorites of a program in program_folder stay beside it, as favorites_file, while that
// folder takes new files. An installed program's folder does not, so each user then keeps a file
// of their own in the per-user data folder, whose folder is made here for the first save; once
// that file exists it comes first, so favorites saved there stay in use.
std::u16string default_favorites_file(std::u16string_view program_folder);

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
