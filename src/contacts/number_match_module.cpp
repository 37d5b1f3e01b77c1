/*
 * Compares phone numbers with libphonenumber and offers this through a table of plain functions
 * taking C strings. The loading program fetches the table by the exported function and calls
 * through its pointers.
 */
#include "contacts/number_match_module.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <optional>

namespace pelicardia {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

std::optional<PhoneNumber> parse(const char* text, const char* region) {
    PhoneNumber number;
    const PhoneNumberUtil::ErrorType error =
        PhoneNumberUtil::GetInstance()->Parse(text, region, &number);
    return error == PhoneNumberUtil::NO_PARSING_ERROR ? std::optional<PhoneNumber>(number)
                                                      : std::nullopt;
}

int country_code_of(const char* region) {
    return PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(region);
}

NumberComparison compare(const char* a, const char* b, const char* region) {
    const std::optional<PhoneNumber> first = parse(a, region);
    const std::optional<PhoneNumber> second = parse(b, region);
    // One number that does not parse is enough to leave the decision to the caller.
    if (!first || !second) {
        return NumberComparison::unreadable;
    }
    const PhoneNumberUtil::MatchType match =
        PhoneNumberUtil::GetInstance()->IsNumberMatch(*first, *second);
    // A short match, where one number is merely the ending of the other, counts as different.
    return match == PhoneNumberUtil::EXACT_MATCH || match == PhoneNumberUtil::NSN_MATCH
               ? NumberComparison::same
               : NumberComparison::different;
}

} // namespace

} // namespace pelicardia

// C linkage keeps the symbol unmangled, so its name must stay equal to the text in
// phone_number_module_entry.
extern "C" const pelicardia::PhoneNumberModule* pelicardia_phone_number_module() {
    // The initializers follow the field order of PhoneNumberModule.
    static const pelicardia::PhoneNumberModule module{pelicardia::country_code_of,
                                                      pelicardia::compare};
    return &module;
}
