#include "runtime/fatal_error.h"

#include "platform/text.h"
#include "runtime/log.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace pelicardia {

void fatal_error(std::u16string_view place, std::u16string_view message) {
    std::u16string line = u"Gluck: ";
    line += message;
    line += u" @ ";
    line += place;
    line += u"\n";
    Log& sink = log();
    sink.write(line.data(), line.data() + line.size());
    sink.flush();
    // The log file is off by default; standard error is where a user sees why the program ended.
    const std::string text = platform::utf16_to_utf8(line);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    std::_Exit(fatal_exit_code);
}

} // namespace pelicardia
