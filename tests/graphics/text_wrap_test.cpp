/*
 * Checks how wrap_text splits a UTF-16 text into lines that fit a pixel width, under a cap on
 * their number. The table of cases runs against a font of fixed advance, so the expected lines
 * follow from counting characters. The last test asks the same of a real face, where nothing can
 * be counted and the properties of the result are measured instead.
 */
#include "graphics/text_wrap.h"

#include "graphics/font_desc.h"
#include "graphics/font_rep.h"
#include "support/fixed_width_font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::IsEmpty;

// One row of the table. The name becomes part of the test's name, so it has to be unique among the
// rows and free of spaces and punctuation.
struct WrapCase {
    const char* name;
    std::u16string text;
    std::int32_t width;
    std::size_t max_lines;
    std::vector<std::u16string> lines;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

// Characters ten pixels wide: a box of 50 holds five.
TEST_P(Wrap, BreaksTheTextIntoLines) {
    const testing::FixedWidthFont font;
    EXPECT_EQ(wrap_text(font, GetParam().text, GetParam().width, GetParam().max_lines),
              GetParam().lines);
}

// The width is in pixels and the cap in lines. In the accent case the combining mark counts as a
// character of its own: "ae" would fill the box of 20, but the mark may not leave its letter, so
// "a" stands alone and "e" with its mark fills the next line. With a cap of 0 one line is still
// given: "ab" takes 20 of the 30 pixels and the ellipsis the last 10.
INSTANTIATE_TEST_SUITE_P(
    Texts, Wrap,
    ::testing::Values(
        WrapCase{"AShortTextIsOneLine", u"ab cd", 50, 8, {u"ab cd"}},
        WrapCase{"WrapsBetweenWords", u"ab cd ef gh", 50, 8, {u"ab cd", u"ef gh"}},
        WrapCase{"TheSpacesAtTheBreakAreLeftOut", u"ab   cd", 30, 8, {u"ab", u"cd"}},
        WrapCase{"KeepsTheLineBreaks", u"ab\ncd ef", 100, 8, {u"ab", u"cd ef"}},
        WrapCase{"KeepsAnEmptyLine", u"ab\n\ncd", 100, 8, {u"ab", u"", u"cd"}},
        WrapCase{"ReadsCarriageReturnAndLineFeedAsOneBreak", u"ab\r\ncd", 100, 8, {u"ab", u"cd"}},
        WrapCase{"ALineBreakAtTheEndAddsNoLine", u"ab\n", 100, 8, {u"ab"}},
        WrapCase{"BreaksAfterAHyphen", u"well-known", 50, 8, {u"well-", u"known"}},
        WrapCase{"CutsAWordWiderThanTheBox", u"abcdefgh", 30, 8, {u"abc", u"def", u"gh"}},
        WrapCase{
            "CutsALongWordOnALineOfItsOwn", u"ab cdefgh i", 30, 8, {u"ab", u"cde", u"fgh", u"i"}},
        WrapCase{"KeepsAnAccentWithItsLetter", u"ae\u0301bc", 20, 8, {u"a", u"e\u0301", u"bc"}},
        WrapCase{"ABoxNarrowerThanACharacterStillShowsOneALine", u"ab", 5, 8, {u"a", u"b"}},
        WrapCase{"EndsTheLastLineWithAnEllipsisWhereTextIsLeft",
                 u"a b c d e f",
                 40,
                 2,
                 {u"a b", u"c d\u2026"}},
        WrapCase{"TheEllipsisTakesThePlaceOfWhatNoLongerFits",
                 u"abc def ghi",
                 30,
                 2,
                 {u"abc", u"d\u2026"}},
        WrapCase{"ATextThatFillsTheLinesExactlyHasNoEllipsis", u"ab\ncd", 50, 2, {u"ab", u"cd"}},
        WrapCase{"OnlySpacesLeftNeedNoEllipsis", u"ab\ncd\n  ", 50, 2, {u"ab", u"cd"}},
        WrapCase{"NoLinesAreAtLeastOne", u"ab cd", 30, 0, {u"ab\u2026"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrapText, AnEmptyTextHasNoLines) {
    const testing::FixedWidthFont font;
    // No line at all, unlike the blank line between two breaks, which is kept as an empty string.
    EXPECT_THAT(wrap_text(font, u"", 100, 8), IsEmpty());
}

// With a real face, each line fits, none could have taken the next word, and the lines hold
// every word in order.
TEST(WrapText, LinesOfARealFaceFitAndKeepEveryWord) {
    FontDesc desc;
    desc.size = 12;
    desc.face = u"DejaVu Sans";
    const FontRep font(desc);
    const std::u16string text = u"Ring the bell twice, then wait at the gate by the old mill";
    const std::int32_t width = 120;
    const std::vector<std::u16string> lines = wrap_text(font, text, width, 20);
    // More than two lines are needed, or the cap of two further down would cut nothing.
    ASSERT_GT(lines.size(), 2u);
    std::u16string joined;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_LE(font.measure_text(lines[k]).x, width) << k;
        if (k + 1 < lines.size()) {
            // If the next line is a single word, find gives npos and substr takes the whole line.
            const std::u16string next_word = lines[k + 1].substr(0, lines[k + 1].find(u' '));
            EXPECT_GT(font.measure_text(lines[k] + u" " + next_word).x, width) << k;
        }
        // The text has single spaces between its words and the wrap drops the one at each break,
        // so joining with one space must give the text back.
        joined += (joined.empty() ? u"" : u" ") + lines[k];
    }
    EXPECT_EQ(joined, text);
    const std::vector<std::u16string> capped = wrap_text(font, text, width, 2);
    ASSERT_EQ(capped.size(), 2u);
    // The cap changes only the last line it allows; the one before it is the same as without a
    // cap.
    EXPECT_EQ(capped[0], lines[0]);
    EXPECT_EQ(capped[1].back(), u'\u2026');
    EXPECT_LE(font.measure_text(capped[1]).x, width);
}

} // namespace
} // namespace pelicardia
