/*
 * Decides whether two phone numbers are the same, through a separately loaded module when there is
 * one and by number_key otherwise. The first comparison loads the module and settles the region;
 * later ones reuse both.
 */
#include "contacts/number_match.h"

#include "contacts/contact.h"
#include "platform/shared_module.h"
#include "platform/text.h"
#include "runtime/log.h"

#include <cctype>

namespace pelicardia {

namespace {

// Loaded once for the process; a module that cannot be loaded is said once in the log.
const PhoneNumberModule* phone_number_module() {
    static const PhoneNumberModule* const entry = [] {
        // Static too, since the returned table belongs to the loaded module and is used long after
        // this lambda ends.
        static platform::SharedModule module =
            platform::SharedModule::beside_executable(phone_number_module_file);
        using Entry = const PhoneNumberModule*();
        const auto function = module.function<Entry>(phone_number_module_entry);
        if (!function) {
            log() << "Phone numbers are matched by their last seven digits: " << module.error()
                  << "\n";
            return static_cast<const PhoneNumberModule*>(nullptr);
        }
        return function();
    }();
    return entry;
}

} // namespace

NumberMatch::NumberMatch(std::string region) : m_region(std::move(region)) {}

const std::string& NumberMatch::region() const {
    // Sets m_library as well as m_region, exactly once even when several threads compare numbers
    // at the same time.
    std::call_once(m_checked, [this] {
        m_library = phone_number_module();
        if (m_library && m_library->country_code_of(m_region.c_str()) == 0) {
            m_region = "ZZ"; // unknown: only numbers with a country code parse
        }
    });
    return m_region;
}

bool NumberMatch::same_number(std::u16string_view a, std::u16string_view b) const {
    // Must come before m_library is read, because this call is what fills it in.
    const std::string& in_region = region();
    const NumberComparison comparison =
        m_library ? m_library->compare(platform::utf16_to_utf8(a).c_str(),
                                       platform::utf16_to_utf8(b).c_str(), in_region.c_str())
                  : NumberComparison::unreadable;
    if (comparison == NumberComparison::unreadable) {
        return number_key(a) == number_key(b);
    }
    return comparison == NumberComparison::same;
}

std::string NumberMatch::region_of_locale(std::string_view locale) {
    const std::size_t underscore = locale.find('_');
    // Two characters must follow the underscore: in "de_DE" it is at 2, and 2 + 3 = 5 just fits.
    // "C" has no underscore and gives an empty region.
    if (underscore == std::string_view::npos || underscore + 3 > locale.size()) {
        return {};
    }
    std::string region(locale.substr(underscore + 1, 2));
    for (char& c : region) {
        // toupper is undefined for negative values other than EOF, hence the unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return region;
}

} // namespace pelicardia
