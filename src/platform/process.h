#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelicardia::platform {

// Starts program (a path, or a name looked up on PATH) with the given arguments and does not wait
// for it. No shell takes part: each argument reaches the program exactly as given, and a file that
// is not an executable (a script without "#!") is not run at all. The child is reaped when it
// ends. True when the program started.
bool start_process(std::u16string_view program, const std::vector<std::u16string>& arguments);

} // namespace pelicardia::platform
