/*
 * Checks how a font description is turned into the height and face name of a logical font, and how
 * it is read from a line of text. The text holds a size, three flags and a face name, and the
 * parser fills a description that already has values. The whole description is compared after
 * failures too, so what a failed parse leaves behind is part of the tested behaviour.
 */
#include "graphics/font_desc.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pelicardia {
namespace {

// size is in points, and height is the signed pixel value expected from it. The name becomes part
// of the test's name, so it has to be unique within the table and a plain identifier.
struct HeightCase {
    const char* name;
    std::int32_t size;
    std::int32_t scale;
    std::int32_t height;
};

// Listed by its name, not its bytes.
void PrintTo(const HeightCase& row, std::ostream* out) {
    *out << row.name;
}

class LogFontHeight : public testing::TestWithParam<HeightCase> {};

// The height is -(size * scale * 96 / 72), with the fraction dropped: 10 points are 13.33 pixels
// and give -13, and 11 are 14.67 and give -14. A size of -10 gives 13, as truncation goes toward
// zero on both sides.
TEST_P(LogFontHeight, PointsBecomeNegativePixelsAtNinetySixDpi) {
    FontDesc desc;
    desc.size = GetParam().size;
    desc.scale = GetParam().scale;
    EXPECT_EQ(log_font_height(desc), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogFontHeight,
                         testing::Values(HeightCase{"TwelvePoints", 12, 1, -16},
                                         HeightCase{"TwelvePointsDoubled", 12, 2, -32},
                                         HeightCase{"TenPointsTruncated", 10, 1, -13},
                                         HeightCase{"ElevenPointsTruncated", 11, 1, -14},
                                         HeightCase{"NegativeSizeTruncatesTowardZero", -10, 1, 13},
                                         HeightCase{"ZeroSize", 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogFontFace, KeepsTheFirstThirtyOneCharacters) {
    FontDesc desc;
    desc.face = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"; // 40 characters
    // The 26 capitals and the 5 letters "abcde" make 31 characters; the remaining 9 are cut off. A
    // shorter name passes unchanged.
    EXPECT_EQ(log_font_face(desc), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    desc.face = u"DejaVu Sans";
    EXPECT_EQ(log_font_face(desc), u"DejaVu Sans");
}

// expected is the state after the call, whether or not it parsed.
struct ParseCase {
    const char* name;
    std::u16string text;
    bool parsed;
    FontDesc expected;
};

// Listed by its name, not its bytes.
void PrintTo(const ParseCase& row, std::ostream* out) {
    *out << row.name;
}

// Leaves the scale at its default, which matches the freshly made description that the parse test
// starts from.
FontDesc make_desc(std::int32_t size, bool bold, bool italic, bool underline, std::u16string face) {
    FontDesc desc;
    desc.size = size;
    desc.bold = bold;
    desc.italic = italic;
    desc.underline = underline;
    desc.face = std::move(face);
    return desc;
}

class ParseFontDesc : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseFontDesc, ReadsTheFieldsInOrder) {
    FontDesc desc;
    EXPECT_EQ(parse_font_desc(GetParam().text, desc), GetParam().parsed);
    EXPECT_EQ(desc, GetParam().expected);
}

// Fields are stored as they are read, so a failure keeps those before it and leaves the rest at
// their defaults, such as the face "Tahoma". "12 1" stores the size and bold and then fails on
// italic. "12a 1 0 0 Face" stores 12, stops at the letter and fails on bold. Any nonzero flag is
// true, as 7 shows. The face is the rest of the text, trailing spaces included, and a missing one
// replaces the default with an empty name and still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Entries, ParseFontDesc,
    testing::Values(ParseCase{"FaceKeepsInnerSpace", u"12 1 1 0 Courier New", true,
                              make_desc(12, true, true, false, u"Courier New")},
                    ParseCase{"FailsAfterBold", u"12 1", false,
                              make_desc(12, true, false, false, u"Tahoma")},
                    ParseCase{"EmptyFails", u"", false, FontDesc{}},
                    ParseCase{"NoDigitFails", u"x 1 0 0 Face", false, FontDesc{}},
                    ParseCase{"SignsAndTrailingSpaces", u"  -3 +1 0 7 DejaVu Sans  ", true,
                              make_desc(-3, true, false, true, u"DejaVu Sans  ")},
                    ParseCase{"AnyWhiteSpaceSeparates", u"12\t1\r\n0 0\tFace", true,
                              make_desc(12, true, false, false, u"Face")},
                    ParseCase{"EmptyFaceAfterFlags", u"10 0 0 0", true,
                              make_desc(10, false, false, false, u"")},
                    ParseCase{"SignAsLastCharacterFails", u"12 1 0 -", false,
                              make_desc(12, true, false, false, u"Tahoma")},
                    ParseCase{"SignWithoutDigitFails", u"12 - 0 0 Face", false,
                              make_desc(12, false, false, false, u"Tahoma")},
                    ParseCase{"DigitsEndAtTheFirstOtherCharacter", u"12a 1 0 0 Face", false,
                              make_desc(12, false, false, false, u"Tahoma")}),
    [](const auto& info) { return std::string(info.param.name); });

// The text has no field for the scale, so the caller's value must survive the parse and still
// count in the height: 9 points doubled are 18, or 24 pixels.
TEST(ParseFontDescScale, LeavesTheScaleAsGiven) {
    FontDesc desc;
    desc.scale = 2;
    ASSERT_TRUE(parse_font_desc(u"9 0 0 0 DejaVu Sans", desc));
    EXPECT_EQ(desc.scale, 2);
    EXPECT_EQ(log_font_height(desc), -24);
}

} // namespace
} // namespace pelicardia
