#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia::fuzzing {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own, made once; the per-user folders (settings, state, data) point
// into it, so that a fuzzer never reads or writes the user's files.
const std::string& scratch_folder();

// Writes bytes to the scratch file of that name and gives its path.
std::u16string write_scratch_file(std::string_view name, std::string_view bytes);

// A property the input broke: reported and ended like a crash, so that the fuzzer keeps the
// input.
void require(bool condition, const char* what);

} // namespace pelicardia::fuzzing
