#pragma once

#include <cstdint>
#include <string>

namespace pelicardia::platform {

// The locale the user chose for dates and times, as the C library names it ("de_DE.UTF-8"):
// the first of LC_ALL, LC_TIME and LANG that is set and not empty; empty when none is.
std::string time_locale_name();
// The locale for telephone numbers, named the same way: the first of LC_ALL, LC_TELEPHONE and
// LANG that is set and not empty; empty when none is.
std::string telephone_locale_name();

// How far the local time zone (TZ, read anew on every call) is ahead of UTC at an instant given
// in seconds since 1970, in seconds; 0 when the system cannot tell.
std::int64_t utc_offset_seconds(std::int64_t unix_seconds);

} // namespace pelicardia::platform
