/*
 * Converts text between UTF-8, UTF-16 and little-endian bytes, and maps case, with ICU doing the
 * Unicode work. The UTF conversions fill a buffer of the largest possible size and then cut it to
 * the length ICU reports.
 */
#include "platform/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace pelicardia::platform {

namespace {
constexpr UChar32 replacement_character = 0xFFFD;
}

std::u16string utf8_to_utf16(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // UTF-8 never needs more UTF-16 units than it has bytes.
    std::u16string result(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), replacement_character, nullptr,
                         &status);
    // A failed conversion gives an empty string, not a partly filled one.
    result.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return result;
}

std::string utf16_to_utf8(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    // One unit needs at most 3 bytes; a surrogate pair takes 4 for its two units, and a replaced
    // lone surrogate takes 3.
    std::string result(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), replacement_character, nullptr, &status);
    result.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return result;
}

namespace {
// A mapping that would leave the basic plane keeps the unit as it is.
char16_t unit_or_self(char16_t unit, UChar32 mapped) {
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}
} // namespace

char16_t to_lower(char16_t unit) {
    return unit_or_self(unit, u_tolower(unit));
}

char16_t to_upper(char16_t unit) {
    return unit_or_self(unit, u_toupper(unit));
}

// Each unit maps to exactly one unit, so the length never changes; the registry's name comparison
// relies on that.
std::u16string to_lower(std::u16string_view text) {
    std::u16string result(text);
    for (char16_t& unit : result) {
        unit = to_lower(unit);
    }
    return result;
}

std::u16string to_upper(std::u16string_view text) {
    std::u16string result(text);
    for (char16_t& unit : result) {
        unit = to_upper(unit);
    }
    return result;
}

std::u16string to_decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so each char widens to the same UTF-16 unit.
    return std::u16string(digits.begin(), digits.end());
}

// U+20AC becomes the bytes AC 20, whatever the byte order of the machine.
std::string to_utf16le(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::u16string from_utf16le(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Testing i + 1 leaves out an odd last byte and also copes with empty input, where size() - 1
    // would wrap.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Where char is signed, a byte such as E9 would be negative and set all the high bits of
        // the unit.
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

} // namespace pelicardia::platform
