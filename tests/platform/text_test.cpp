/*
 * Compares text conversions with fixed expected strings, including malformed input, which is
 * replaced and not rejected.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace pelicardia::platform {
namespace {

TEST(Utf8, DecodesAndEncodesAcrossPlanes) {
    const std::string utf8 = "Zo\xC3\xAB \xD0\x96 \xF0\x9F\x98\x80";
    // The last character lies beyond 16 bits: four UTF-8 bytes become the surrogate pair D83D
    // DE00.
    const std::u16string utf16 = u"Zo\u00EB \u0416 \U0001F600";
    EXPECT_EQ(utf8_to_utf16(utf8), utf16);
    EXPECT_EQ(utf16_to_utf8(utf16), utf8);
}

TEST(Utf8, InvalidInputBecomesReplacementCharacters) {
    // The literal is split because "\xFFb" would be read as one longer escape.
    EXPECT_EQ(utf8_to_utf16("a\xFF"
                            "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf8_to_utf16("\xC3"), u"\uFFFD");
    EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(CaseMapping, MapsEachUnitWithoutLocale) {
    EXPECT_EQ(to_lower(u"ÄBC Ж İ"), u"äbc ж i");
    EXPECT_EQ(to_upper(u"straße ж"), u"STRAßE Ж"); // simple mapping keeps ß
    // Half of a surrogate pair has no case and stays as it is.
    EXPECT_EQ(to_lower(char16_t(0xD83D)), char16_t(0xD83D));
}

TEST(Decimal, WritesSignedNumbers) {
    EXPECT_EQ(to_decimal(-42), u"-42");
    EXPECT_EQ(to_decimal(0), u"0");
}

} // namespace
} // namespace pelicardia::platform
