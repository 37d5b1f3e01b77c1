#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia::platform {

// Starts program (a path, or a name looked up on PATH) with the given arguments and does not wait
// for it. No shell takes part: each argument reaches the program exactly as given, and a file that
// is not an executable (a script without "#!") is not run at all. The child is reaped when it
// ends. True when the program started.
// on_end, when given, hears on the reaping thread whether the program exited with status 0.
using ProcessEnd = std::function<void(bool succeeded)>;
bool start_process(std::u16string_view program, const std::vector<std::u16string>& arguments,
                   ProcessEnd on_end = {});

} // namespace pelicardia::platform
