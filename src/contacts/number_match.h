#pragma once

#include "contacts/number_match_module.h"

#include <mutex>
#include <string>
#include <string_view>

namespace pelicardia {

// Whether a caller's number is a contact's number, by libphonenumber: the same number, exactly or
// by its national significant number, with both read in the default region (so that
// "0171 1234567" is "+49 171 1234567" in Germany, and "+44 171 1234567" is not). A number the
// library cannot read falls back to the last seven digits (number_key), and so does every number
// when the library's module cannot be loaded.
class NumberMatch {
public:
    // region: two letters ("DE"); empty or unknown reads only numbers with a country code.
    explicit NumberMatch(std::string region);

    bool same_number(std::u16string_view a, std::u16string_view b) const;

    // The region of a locale name as the C library gives it ("de_DE.UTF-8" gives "DE").
    static std::string region_of_locale(std::string_view locale);

private:
    // The library's module is loaded and reads its metadata at the first use; a start without
    // calls never pays for it.
    const std::string& region() const;

    mutable std::once_flag m_checked;
    mutable std::string m_region;
    mutable const PhoneNumberModule* m_library = nullptr; // null when it cannot be loaded
};

} // namespace pelicardia
