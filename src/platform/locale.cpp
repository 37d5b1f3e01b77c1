/*
 * Reads the user's locale names from the environment and asks the C library how far local time is
 * from UTC.
 */
#include "platform/locale.h"

#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace pelicardia::platform {

namespace {

std::string first_set(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset: with LC_ALL="" and LANG="de_DE.UTF-8" the search goes
        // on to LANG.
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

} // namespace

std::string time_locale_name() {
    return first_set({"LC_ALL", "LC_TIME", "LANG"});
}

std::string telephone_locale_name() {
    return first_set({"LC_ALL", "LC_TELEPHONE", "LANG"});
}

std::int64_t utc_offset_seconds(std::int64_t unix_seconds) {
    const auto seconds = static_cast<std::time_t>(unix_seconds);
    // localtime_r need not reread TZ by itself, so tzset has to run before it.
    std::tm parts{};
    ::tzset();
    return ::localtime_r(&seconds, &parts) != nullptr ? parts.tm_gmtoff : 0;
}

} // namespace pelicardia::platform
