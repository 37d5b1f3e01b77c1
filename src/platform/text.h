#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia::platform {

// The 8-bit code page of this platform is UTF-8: a byte sequence that is not valid UTF-8
// becomes U+FFFD, and so does an unpaired surrogate on the way back.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// Locale-independent simple case mapping of one UTF-16 unit; surrogates map to themselves.
char16_t to_lower(char16_t unit);
char16_t to_upper(char16_t unit);
std::u16string to_lower(std::u16string_view text);
std::u16string to_upper(std::u16string_view text);

std::u16string to_decimal(std::int64_t value);

// Wide text as it lies in files and settings: two bytes a unit, low byte first. A trailing odd
// byte has no unit and is dropped.
std::string to_utf16le(std::u16string_view text);
std::u16string from_utf16le(std::string_view bytes);

} // namespace pelicardia::platform
