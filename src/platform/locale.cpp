#include "platform/locale.h"

#include <cstdlib>
#include <ctime>

namespace pelicardia::platform {

std::string time_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

std::int64_t utc_offset_seconds(std::int64_t unix_seconds) {
    const auto seconds = static_cast<std::time_t>(unix_seconds);
    std::tm parts{};
    ::tzset();
    return ::localtime_r(&seconds, &parts) != nullptr ? parts.tm_gmtoff : 0;
}

} // namespace pelicardia::platform
