#pragma once

#include <string_view>

namespace pelicardia {

// Reports a programming error: the line "Gluck: " + message + " @ " + place goes to the log and
// to standard error, and the process ends at once with a non-zero exit code.
[[noreturn]] void fatal_error(std::u16string_view place, std::u16string_view message);

inline constexpr int fatal_exit_code = 70;

} // namespace pelicardia
