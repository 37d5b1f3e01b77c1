#pragma once

#include "skin/format/skin_description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelicardia {

struct SkinWriteError {
    int line = 0; // of the item the file cannot hold; 0 when it has none
    std::string message;
};

// Lays the description out as a binary skin file. Forms, the controls of each form and kinds
// become balanced search trees and every property array is sorted, so the bytes do not depend on
// the order in which the description lists them. Equal texts are stored once; those that entries
// refer to with 16 bits come first, inside the first 64 KiB.
//
// When the file cannot hold the description, bytes is left empty and the first item at fault is
// returned: two items of one name where names must differ, an empty name, a NUL inside a text, a
// header text longer than 31 units, a point, flag or index out of its range, or more short texts
// than fit into the first 64 KiB.
std::optional<SkinWriteError> write_skin(const SkinDescription& skin,
                                         std::vector<std::uint8_t>& bytes);

} // namespace pelicardia
