#pragma once

#include "contacts/forward.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

inline constexpr std::u16string_view favorites_file = u"%app_path%/favorites.xml";

// The file that held every favorite of the program by id alone, before each contacts folder kept
// its own. The favorites of a program in program_folder stayed beside it, as favorites_file,
// while that folder took new files; otherwise, and once that file existed, each user's data
// folder held it. Its folder is made here.
std::u16string default_favorites_file(std::u16string_view program_folder);

// The favorites of one contacts folder, in the per-user data folder, named after the folder's
// path: another folder never finds them. Its folder is made here.
std::u16string folder_favorites_file(std::u16string_view contacts_folder);

// A favorite as the file names it: the card's key (its UID or its file, as the store gives
// it), and its id for the older files that name ids alone.
struct FavoriteRef {
    ContactId id = 0;
    std::string key; // empty in an older file
    bool operator==(const FavoriteRef&) const = default;
};

// The favorites in file order: every child of "fs" with an "id" that parses, whatever its name,
// with its "key" when it has one. A missing or malformed file, or one without "fs", lists none.
std::vector<FavoriteRef> read_favorites(std::u16string_view path);
// An "fs" element holding one "f" per favorite, with the id in decimal and the key when there is
// one; the file is replaced atomically.
bool write_favorites(std::u16string_view path, const std::vector<FavoriteRef>& favorites);

// White space, one optional sign, then the decimal digits up to the first other character; no
// digit, or a number outside the id range, is no id.
std::optional<ContactId> parse_contact_id(std::u16string_view text);

} // namespace pelicardia
