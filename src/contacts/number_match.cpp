#include "contacts/number_match.h"

#include "contacts/contact.h"
#include "platform/text.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <cctype>
#include <optional>

namespace pelicardia {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

std::optional<PhoneNumber> parse(std::u16string_view text, const std::string& region) {
    PhoneNumber number;
    const PhoneNumberUtil::ErrorType error =
        PhoneNumberUtil::GetInstance()->Parse(platform::utf16_to_utf8(text), region, &number);
    return error == PhoneNumberUtil::NO_PARSING_ERROR ? std::optional<PhoneNumber>(number)
                                                      : std::nullopt;
}

} // namespace

NumberMatch::NumberMatch(std::string region) : m_region(std::move(region)) {}

const std::string& NumberMatch::region() const {
    std::call_once(m_checked, [this] {
        if (PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(m_region) == 0) {
            m_region = "ZZ"; // unknown: only numbers with a country code parse
        }
    });
    return m_region;
}

bool NumberMatch::same_number(std::u16string_view a, std::u16string_view b) const {
    const std::optional<PhoneNumber> first = parse(a, region());
    const std::optional<PhoneNumber> second = parse(b, region());
    if (!first || !second) {
        return number_key(a) == number_key(b);
    }
    const PhoneNumberUtil::MatchType match =
        PhoneNumberUtil::GetInstance()->IsNumberMatch(*first, *second);
    return match == PhoneNumberUtil::EXACT_MATCH || match == PhoneNumberUtil::NSN_MATCH;
}

std::string NumberMatch::region_of_locale(std::string_view locale) {
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos || underscore + 3 > locale.size()) {
        return {};
    }
    std::string region(locale.substr(underscore + 1, 2));
    for (char& c : region) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return region;
}

} // namespace pelicardia
