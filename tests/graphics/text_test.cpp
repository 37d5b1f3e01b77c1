/*
 * Checks text handling from single code points up to drawn pixels: decoding UTF-16, finding
 * grapheme clusters, shortening a line to a width with an ellipsis, and painting a line into a box
 * on a surface. The string tests compare exact results, the ellipsis ones with a fixed-width font
 * so that the limits can be worked out by hand. The drawing tests fill a surface with one colour,
 * draw on it and look at which pixels differ from that colour, so a fill has to precede the
 * drawing to be measured. The last group draws the same line over a mixed background in two ways
 * and requires equal pixels.
 */
#include "graphics/text.h"

#include "graphics/font.h"
#include "graphics/font_rep.h"
#include "graphics/render_surface.h"
#include "graphics/row_ops.h"
#include "support/fixed_width_font.h"
#include "support/pixels.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

// Drawn at full strength, black lands as 0x0020 and not as 0, because a written pixel carries the
// opaque bit; the tests below look for that value.
constexpr Color black{0, 0, 0, 255};
constexpr Pixel white = 0xFFFF;

// The index counts code units and the call moves it past what it read: 0 to 1 for the letter, then
// 1 to 3 for the pair.
TEST(NextCodePoint, ReadsASurrogatePairAsOneCharacter) {
    const std::u16string text = u"a\U0001F600b";
    std::size_t index = 0;
    EXPECT_EQ(next_code_point(text, index), U'a');
    EXPECT_EQ(next_code_point(text, index), U'\U0001F600');
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(next_code_point(text, index), U'b');
}

// A high surrogate without its partner uses up one unit only, so the x after it is still read. The
// low one at the end must not read past the text, and the index stops at 3, the length.
TEST(NextCodePoint, ReadsALoneSurrogateAsReplacement) {
    const std::u16string text{u'\xD83D', u'x', u'\xDE00'};
    std::size_t index = 0;
    EXPECT_EQ(next_code_point(text, index), U'\uFFFD');
    EXPECT_EQ(next_code_point(text, index), U'x');
    EXPECT_EQ(next_code_point(text, index), U'\uFFFD');
    EXPECT_EQ(index, 3u);
}

// The starts are code unit indexes and end with the length of the text, so neighbouring entries
// bound one cluster; an empty text has the single entry 0.
struct ClusterCase {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> starts;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo(const ClusterCase& row, std::ostream* out) {
    *out << row.name;
}

// Texts of plain characters take the short way, the others the break iterator's: both give the
// clusters the rules give.
class ClusterStarts : public ::testing::TestWithParam<ClusterCase> {};

// Both ways are held against the written list and not against each other, so a mistake they share
// still fails.
TEST_P(ClusterStarts, AgreeWithTheBreakRules) {
    EXPECT_EQ(cluster_starts(GetParam().text), GetParam().starts);
    EXPECT_EQ(cluster_starts_by_rules(GetParam().text), GetParam().starts);
}

// In CombiningAccent the accent at index 2 belongs to the e at 1, so 2 is missing from the starts.
// In EmojiSequence two emoji of two units and a joiner of one make a single cluster of five units,
// and x starts at 5. In Flag the four regional indicators pair off from the left, two units each,
// which gives 0, 4 and 8.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClusterStarts,
    ::testing::Values(ClusterCase{"Empty", u"", {0}},
                      ClusterCase{"Latin", u"Ab 1", {0, 1, 2, 3, 4}},
                      ClusterCase{"Precomposed", u"\u00C9l\u00E9", {0, 1, 2, 3}},
                      ClusterCase{"CombiningAccent", u"Ae\u0301b", {0, 1, 3, 4}},
                      ClusterCase{"Cyrillic", u"\u041E\u043B\u044F", {0, 1, 2, 3}},
                      ClusterCase{"Cjk", u"\u5C71\u7530", {0, 1, 2}},
                      ClusterCase{"Emoji", u"\U0001F600\U0001F389", {0, 2, 4}},
                      ClusterCase{"EmojiSequence", u"\U0001F469\u200D\U0001F467x", {0, 5, 6}},
                      ClusterCase{"SkinTone", u"\U0001F44B\U0001F3FDa", {0, 4, 5}},
                      ClusterCase{"Flag", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {0, 4, 8}},
                      ClusterCase{"LineBreak", u"a\r\nb", {0, 1, 3, 4}},
                      ClusterCase{"HangulJamo", u"\u1100\u1161\u11A8\uAC00", {0, 3, 4}},
                      ClusterCase{"Conjunct", u"\u0915\u094D\u0937\u093F", {0, 4}},
                      ClusterCase{"Thai", u"\u0E01\u0E33", {0, 2}},
                      ClusterCase{"SoftHyphen", u"a\u00ADb", {0, 1, 2, 3}},
                      ClusterCase{
                          "LoneSurrogate", std::u16string{u'a', u'\xD83D', u'b'}, {0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Equality with the target is what counts as unchanged: the first and third pixels match and stay
// bit for bit, without gaining the opaque bit. The second differs, so 0x0000 is written as 0x0020;
// the last is written too, and 0xFFFF has the bit already.
TEST(TextMergeOp, KeepsUnchangedPixelsAndMarksChangedOnesOpaque) {
    const std::array<Pixel, 4> drawn{0xF81F, 0x0000, 0x1234, 0xFFFF};
    std::array<Pixel, 4> target{0xF81F, 0xF81F, 0x1234, 0x0000};
    TextMergeOp{}.row(target.begin(), target.end(), drawn.data(), 0);
    EXPECT_EQ(target, (std::array<Pixel, 4>{0xF81F, 0x0020, 0x1234, 0xFFFF}));
}

// The step 2 << 10 is two source pixels with ten fraction bits, so the three target pixels meet
// source entries 0, 2 and 4. The outer two equal the target and stay as they are; only 0x2222 is
// written.
TEST(TextMergeOp, ScaledRowStepsThroughTheSourceInFixedPoint) {
    const std::array<Pixel, 6> drawn{0x0000, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
    std::array<Pixel, 3> target{0x0000, 0x0000, 0x4444};
    TextMergeOp{}.scaled_row(target.begin(), target.end(), drawn.data(), 0, 2 << 10, 0);
    EXPECT_EQ(target, (std::array<Pixel, 3>{0x0000, 0x2222 | OPAQUE_BIT, 0x4444}));
}

// The fixed width makes the searches' bounds exact.
using testing::FixedWidthFont;

// The end member is the text expected when the tail is cut away, the start member the one expected
// when the head is cut away, both for the same width.
struct EllipsisCase {
    const char* name;
    std::u16string text;
    std::int32_t width;
    std::u16string end;
    std::u16string start;
};

// Listed by its name, not its bytes.
void PrintTo(const EllipsisCase& row, std::ostream* out) {
    *out << row.name;
}

class Ellipsis : public ::testing::TestWithParam<EllipsisCase> {};

TEST_P(Ellipsis, ChoosesTheShownText) {
    const FixedWidthFont font;
    EXPECT_EQ(end_ellipsis_text(font, GetParam().text, GetParam().width), GetParam().end);
    EXPECT_EQ(start_ellipsis_text(font, GetParam().text, GetParam().width), GetParam().start);
}

// The rows work out at ten units a code point, the ellipsis included. At 50, cutting the end keeps
// the whole text, which fits exactly, while cutting the start wants a result strictly narrower:
// …bcde is 50 and fails, …cde is 40 and passes. At 40 the end cut gives ab… at 30, since abc…
// would be 40. In the accent row ae… would fit 35 at 30 wide, but it would part the e from its
// accent, so the cut falls back to a….
INSTANTIATE_TEST_SUITE_P(
    Widths, Ellipsis,
    ::testing::Values(
        EllipsisCase{"Wider", u"abcde", 51, u"abcde", u"abcde"},
        EllipsisCase{"ExactWidthEndKeepsStartCuts", u"abcde", 50, u"abcde", u"\u2026cde"},
        EllipsisCase{"PrefixMustBeStrictlyNarrower", u"abcde", 40, u"ab\u2026", u"\u2026de"},
        EllipsisCase{"OneBelowExact", u"abcde", 49, u"abc\u2026", u"\u2026cde"},
        EllipsisCase{"NarrowerThanTheEllipsis", u"abcde", 5, u"\u2026", u"\u2026"},
        EllipsisCase{"Empty", u"", 0, u"", u""},
        EllipsisCase{"SurrogatePairStaysWhole", u"a\U0001F600bc", 35, u"a\U0001F600\u2026",
                     u"\u2026bc"},
        EllipsisCase{"AccentStaysWithItsLetter", u"ae\u0301bc", 35, u"a\u2026", u"\u2026bc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The other fields keep their defaults; tests that need bold, italic, underline or another face
// change the returned copy before making a font from it.
FontDesc dejavu(std::int32_t size) {
    FontDesc desc;
    desc.size = size;
    desc.face = u"DejaVu Sans";
    return desc;
}

// The position is in surface coordinates and may be negative or lie past the edge, which the
// clipping tests rely on.
struct Box {
    Point at;
    Point size;
};

// A surface of one colour, text drawn into it, and the part the text changed.
class TextDrawing : public ::testing::Test {
protected:
    // Pixels and background colour are set together because ink() takes whatever differs from
    // m_background as drawn. Calling this again wipes the earlier drawing, so a test that compares
    // two drawings must save the pixels or the ink of the first before the second fill.
    void fill(Point size, Pixel pixel) {
        m_surface.recreate(size);
        testing::paint(m_surface, pixel);
        m_background = pixel;
    }

    // Without a font of its own a call uses m_font; a font passed in is only borrowed for the
    // call.
    void draw(std::u16string_view text, Box box, HAlignment h = HAlignment::LEFT,
              VAlignment v = VAlignment::TOP, const Font* font = nullptr) {
        (font != nullptr ? *font : m_font)
            .draw_text(m_surface, black, text, box.at, box.size, h, v);
    }

    Pixel at(int x, int y) const { return testing::pixel_at(m_surface, x, y); }

    // Rows follow each other from the top, so pixel (x, y) stands at y * width + x.
    std::vector<Pixel> pixels() const {
        std::vector<Pixel> all;
        for (int y = 0; y < m_surface.size().y; ++y) {
            const std::vector<Pixel> row = testing::row_of(m_surface, y);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }

    void expect_ink_inside(Box box) const {
        const Rect drawn = ink();
        // This has to be checked first: for an untouched surface ink() gives left and top at the
        // surface size and right and bottom at 0, which would pass the four comparisons below for
        // a box inside the surface.
        EXPECT_FALSE(drawn.empty());
        EXPECT_GE(drawn.left, box.at.x);
        EXPECT_GE(drawn.top, box.at.y);
        EXPECT_LE(drawn.right, box.at.x + box.size.x);
        EXPECT_LE(drawn.bottom, box.at.y + box.size.y);
    }

    // The smallest rectangle holding every changed pixel; empty when none changed.
    Rect ink() const {
        // The bounds start inside out, so that the first changed pixel sets all four sides and an
        // untouched surface leaves a rectangle that counts as empty. Right and bottom are
        // exclusive, hence the + 1: a single changed pixel at (3, 5) gives {3, 5, 4, 6}.
        Rect bounds{m_surface.size().x, m_surface.size().y, 0, 0};
        for (std::int32_t y = 0; y < m_surface.size().y; ++y) {
            for (std::int32_t x = 0; x < m_surface.size().x; ++x) {
                if (at(x, y) != m_background) {
                    bounds = {std::min(bounds.left, x), std::min(bounds.top, y),
                              std::max(bounds.right, x + 1), std::max(bounds.bottom, y + 1)};
                }
            }
        }
        return bounds;
    }

    // Fonts log as they are made: the settings and the log stay in a private folder.
    testing::TemporaryFolder m_folder;
    // Members are made in the order they are declared, so the folder above exists before this font
    // logs and is removed only after the font is gone. Keep the folder first.
    FontRep m_font{dejavu(12)};
    RenderSurface m_surface;
    Pixel m_background = 0;
};

// Glyph edges must not blend with the key, as a mix of the two would be neither transparent nor
// the text colour. Each pixel is therefore the key or opaque black, and the count makes sure that
// letters were drawn at all.
TEST_F(TextDrawing, BlackOnTheKeyWritesOpaquePixelsAndKeepsTheKeyElsewhere) {
    fill({120, 40}, TRANSPARENT_KEY);
    draw(u"Hello", {{10, 10}, {100, 20}});
    const std::vector<Pixel> all = pixels();
    EXPECT_GT(std::count(all.begin(), all.end(), Pixel{0x0020}), 10);
    for (const Pixel pixel : all) {
        ASSERT_TRUE(pixel == TRANSPARENT_KEY || pixel == 0x0020) << pixel;
    }
    expect_ink_inside({{10, 10}, {100, 20}});
}

// Text drawn on the key is laid over a white screen: where the key was left the white shows
// through, and elsewhere the drawn pixel arrives unchanged.
TEST_F(TextDrawing, KeyedBackgroundStaysTransparentWhenComposited) {
    fill({60, 20}, TRANSPARENT_KEY);
    draw(u"Hi", {{0, 0}, {60, 20}});
    const std::vector<Pixel> text = pixels();
    RenderSurface screen(Point{60, 20});
    testing::paint(screen, white);
    // The name is qualified because the fixture's own draw() would hide the namespace function
    // here.
    pelicardia::draw(m_surface, screen, {0, 0}, KeyedBlendOp(64));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            const Pixel drawn = text[static_cast<std::size_t>(y) * 60 + x];
            ASSERT_EQ(testing::pixel_at(screen, x, y), drawn == TRANSPARENT_KEY ? white : drawn);
        }
    }
}

// Over a real colour the edges do blend, so some pixels are neither white nor full black, and the
// blended ones must carry the opaque bit as well.
TEST_F(TextDrawing, EdgesOverAColourAreBlendedAndOpaque) {
    fill({80, 24}, white);
    draw(u"Sow", {{0, 0}, {80, 24}});
    const std::vector<Pixel> all = pixels();
    const auto blended = std::count_if(
        all.begin(), all.end(), [](Pixel pixel) { return pixel != white && pixel != 0x0020; });
    EXPECT_GT(blended, 0);
    for (const Pixel pixel : all) {
        ASSERT_TRUE(pixel == white || (pixel & OPAQUE_BIT) != 0) << pixel;
    }
}

// A renderer that took the sign as a mnemonic mark would leave the surface blank.
TEST_F(TextDrawing, AmpersandIsDrawnAsACharacter) {
    fill({40, 20}, white);
    draw(u"&", {{0, 0}, {40, 20}});
    EXPECT_FALSE(ink().empty());
}

// The line feed takes up width as a glyph between the letters, so the ink reaches further right
// than for AB, while its top stays put and its bottom stays within the height of one line. The box
// starts at y = 0, so that height can be compared with the bottom edge directly.
TEST_F(TextDrawing, LineFeedStaysOnTheLineAsACharacter) {
    fill({200, 60}, white);
    draw(u"AB", {{0, 0}, {200, 60}});
    const Rect plain = ink();
    fill({200, 60}, white);
    draw(u"A\nB", {{0, 0}, {200, 60}});
    const Rect broken = ink();
    EXPECT_EQ(broken.top, plain.top);
    EXPECT_LE(broken.bottom, m_font.measure_text(u"AB").y);
    EXPECT_GT(broken.right, plain.right);
}

struct AlignmentCase {
    const char* name;
    HAlignment h;
    VAlignment v;
    int h_share; // halves of the free width left of the text
    // The same for the free height above the text: 0 at the top, 1 centred, 2 at the bottom.
    int v_share;
};

// Listed by its name, not its bytes.
void PrintTo(const AlignmentCase& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface is used and not TestWithParam, which would bring in ::testing::Test a second
// time beside the one from TextDrawing.
class TextAlignment : public TextDrawing, public ::testing::WithParamInterface<AlignmentCase> {};

// Only the shift against the top left drawing is compared, so the gap between the text's origin
// and its first ink cancels out.
TEST_P(TextAlignment, ShiftsTheLineByTheFreeSpace) {
    const Point box{100, 60};
    const Point text = m_font.measure_text(u"Xy");
    fill(box, white);
    draw(u"Xy", {{0, 0}, box});
    const Rect top_left = ink();
    fill(box, white);
    draw(u"Xy", {{0, 0}, box}, GetParam().h, GetParam().v);
    const Rect placed = ink();
    // The share is multiplied before the halving, so 2 gives the whole free width and 1 gives half
    // of it rounded down: for a text 15 wide in the box of 100, 85 / 2 is 42.
    EXPECT_EQ(placed.left - top_left.left, GetParam().h_share * (box.x - text.x) / 2);
    EXPECT_EQ(placed.top - top_left.top, GetParam().v_share * (box.y - text.y) / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TextAlignment,
    ::testing::Values(AlignmentCase{"CenterTop", HAlignment::CENTER, VAlignment::TOP, 1, 0},
                      AlignmentCase{"RightVcenter", HAlignment::RIGHT, VAlignment::VCENTER, 2, 1},
                      AlignmentCase{"LeftBottom", HAlignment::LEFT, VAlignment::BOTTOM, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The surface reaches beyond the box on all four sides, so ink that escaped it would be seen and
// not cut off by the surface itself.
TEST_F(TextDrawing, TheBoxClipsTheText) {
    fill({200, 40}, white);
    draw(u"A long line of text", {{20, 5}, {30, 10}});
    expect_ink_inside({{20, 5}, {30, 10}});
}

// The visible part of a box that hangs over the surface's edge shows what the whole box
// would show there.
TEST_F(TextDrawing, BoxOverTheEdgeShowsItsVisiblePart) {
    fill({100, 30}, white);
    draw(u"Edge", {{0, 0}, {60, 20}});
    std::vector<Pixel> expected;
    // This is the part of the whole box that the shifted drawing can show: columns 15 to 59 and
    // rows 6 to 19, which is 45 by 14, the size of the second surface. It is collected in the row
    // order of pixels() so that the two lists can be compared.
    for (std::int32_t y = 6; y < 20; ++y) {
        for (std::int32_t x = 15; x < 60; ++x) {
            expected.push_back(at(x, y));
        }
    }
    fill({45, 14}, white);
    draw(u"Edge", {{-15, -6}, {60, 20}});
    EXPECT_EQ(pixels(), expected);
}

// The boxes touch the surface without sharing a pixel: the first begins at the right edge, x = 40,
// the second ends at the left edge, -30 + 30 = 0, and the third has no width.
TEST_F(TextDrawing, BoxOffTheSurfaceDrawsNothing) {
    fill({40, 20}, white);
    draw(u"Gone", {{40, 0}, {30, 20}});
    draw(u"Gone", {{-30, 0}, {30, 20}});
    draw(u"Gone", {{0, 0}, {0, 20}});
    EXPECT_TRUE(ink().empty());
}

// A surface that was never given a size must be left alone, neither written to nor given pixels.
TEST_F(TextDrawing, TargetWithoutPixelsIsSkipped) {
    RenderSurface empty;
    m_font.draw_text(empty, black, u"Text", {0, 0}, {40, 20}, HAlignment::LEFT, VAlignment::TOP);
    EXPECT_EQ(empty.size(), Point{});
}

// The letter o has no descender, so the underline must add rows below the plain ink. The lowest
// row is probed near its left end and at the last column of the measured width, which shows that
// the line runs the whole way.
TEST_F(TextDrawing, UnderlineRunsUnderTheText) {
    FontDesc desc = dejavu(12);
    desc.underline = true;
    const FontRep underlined(desc);
    fill({100, 24}, white);
    draw(u"ooo", {{0, 0}, {100, 24}});
    const Rect plain = ink();
    fill({100, 24}, white);
    draw(u"ooo", {{0, 0}, {100, 24}}, HAlignment::LEFT, VAlignment::TOP, &underlined);
    const Rect lined = ink();
    EXPECT_GT(lined.bottom, plain.bottom);
    EXPECT_EQ(at(lined.left + 1, lined.bottom - 1), 0x0020);
    EXPECT_EQ(at(m_font.measure_text(u"ooo").x - 1, lined.bottom - 1), 0x0020);
}

// How far the first ink of the top row of the text lies right of that of its bottom row.
std::int32_t lean(const RenderSurface& surface, const Rect& ink, Pixel background) {
    // A row without ink would give the row's length, but the top and bottom rows of a non-empty
    // ink rectangle hold a changed pixel by definition. The caller therefore has to have drawn
    // something.
    const auto first_ink = [&](std::int32_t y) {
        const std::vector<Pixel> row = testing::row_of(surface, y);
        return static_cast<std::int32_t>(
            std::find_if(row.begin(), row.end(), [&](Pixel p) { return p != background; }) -
            row.begin());
    };
    return first_ink(ink.top) - first_ink(ink.bottom - 1);
}

// With a face that has no italic of its own the slant has to be made from the upright glyph. The
// upright l starts in the same column at top and bottom, so any lean comes from the slant, and a
// slant to the right gives a positive number.
TEST_F(TextDrawing, ItalicSlantsWhereTheFaceHasNone) {
    FontDesc desc = dejavu(20);
    desc.face = u"DejaVu Math TeX Gyre";
    const FontRep upright(desc);
    desc.italic = true;
    const FontRep slanted(desc);
    fill({60, 40}, white);
    draw(u"l", {{0, 0}, {60, 40}}, HAlignment::LEFT, VAlignment::TOP, &upright);
    EXPECT_EQ(lean(m_surface, ink(), white), 0);
    fill({60, 40}, white);
    draw(u"l", {{0, 0}, {60, 40}}, HAlignment::LEFT, VAlignment::TOP, &slanted);
    EXPECT_GE(lean(m_surface, ink(), white), 3);
}

// The box is exactly as wide as the measured text. The end form accepts equality and draws the
// same pixels as plain text, while the start form wants strictly less and cuts, as in the
// fixed-width rows above.
TEST_F(TextDrawing, EllipsisAtExactWidthEndKeepsAndStartCuts) {
    const std::u16string text = u"Exactly";
    const Point size{m_font.measure_text(text).x, 20};
    fill(size, white);
    draw(text, {{0, 0}, size});
    const std::vector<Pixel> whole = pixels();
    fill(size, white);
    m_font.draw_text_end_ellipsis(m_surface, black, text, {0, 0}, size, HAlignment::LEFT,
                                  VAlignment::TOP);
    EXPECT_EQ(pixels(), whole);
    fill(size, white);
    m_font.draw_text_start_ellipsis(m_surface, black, text, {0, 0}, size, HAlignment::LEFT,
                                    VAlignment::TOP);
    EXPECT_NE(pixels(), whole);
}

// In a box this narrow no letter is kept, and the ellipsis is still drawn, clipped by the box just
// as when it is drawn as ordinary text.
TEST_F(TextDrawing, EndEllipsisInANarrowBoxDrawsTheEllipsisAlone) {
    fill({4, 20}, white);
    m_font.draw_text_end_ellipsis(m_surface, black, u"Text", {0, 0}, {4, 20}, HAlignment::LEFT,
                                  VAlignment::TOP);
    const std::vector<Pixel> clipped = pixels();
    fill({4, 20}, white);
    draw(u"\u2026", {{0, 0}, {4, 20}});
    EXPECT_EQ(clipped, pixels());
}

// The scratch surface outlives a call, so each box meets what the one before it left. A box that
// is too large in either direction replaces it at exactly its own size: 200 by 20 is wider than 1
// by 300, then 100 by 40 is taller than 200 by 20. The 50 by 10 box fits, so 100 by 40 stays. The
// first box is very tall so that a size left by earlier tests does not hold it.
TEST_F(TextDrawing, ScratchIsMadeAgainAtTheSizeOfABoxThatDoesNotFit) {
    fill({200, 40}, white);
    // Each begin is paired with its merge. A failed ASSERT in here leaves only the lambda, not the
    // test.
    const auto box = [this](Point size) {
        const Rect whole{0, 0, size.x, size.y};
        ASSERT_NE(begin_text_box(m_surface, {0, 0}, size, whole), nullptr);
        merge_text_box(m_surface, {0, 0}, whole);
    };
    box({1, 300});
    EXPECT_EQ(text_scratch().size(), (Point{1, 300}));
    box({200, 20});
    EXPECT_EQ(text_scratch().size(), (Point{200, 20}));
    box({100, 40});
    EXPECT_EQ(text_scratch().size(), (Point{100, 40}));
    box({50, 10});
    EXPECT_EQ(text_scratch().size(), (Point{100, 40}));
}

struct StraightCase {
    const char* name;
    std::u16string text;
    Point at;
    Point size;
    HAlignment h_align = HAlignment::LEFT;
    VAlignment v_align = VAlignment::TOP;
};

void PrintTo(const StraightCase& row, std::ostream* out) {
    *out << row.name;
}

// Text drawn straight into the target, its glyphs one by one, leaves every pixel as the same
// line drawn through one text box: over pixels of any colour, with and without the opaque bit,
// over the key and over the text colour itself, in fonts whose glyphs overlap.
class StraightText : public ::testing::TestWithParam<StraightCase> {
protected:
    // Of all three channels, so that a blend over a glyph drawn before rounds differently.
    static constexpr Color green{30, 200, 90, 255};
    // The boxes in the rows at the end are chosen against this size; some fit inside it and others
    // hang over an edge on purpose.
    static constexpr Point surface_size{160, 40};

    // The pixels depend on the coordinates alone, so each surface painted here starts out the same
    // and later differences come from the drawing.
    static void paint_background(RenderSurface& surface) {
        surface.recreate(surface_size);
        for (std::int32_t y = 0; y < surface_size.y; ++y) {
            Pixel* row = surface.target()->row(y);
            for (std::int32_t x = 0; x < surface_size.x; ++x) {
                // The products wrap around, which is well defined for unsigned numbers. The lowest
                // bits of a product with an odd factor repeat in a short pattern, so they are
                // shifted out below.
                const std::uint32_t mixed = (static_cast<std::uint32_t>(x) * 2654435761U) ^
                                            (static_cast<std::uint32_t>(y) * 40503U);
                // Nine kinds take turns in runs of three pixels, and each row moves the runs three
                // pixels to the left. In row 0 the key covers x = 0 to 2 and returns at 27, in row
                // 1 it covers 24 to 26; kind 1 is a plain zero, and the other seven take the mixed
                // value.
                const std::uint32_t kind = (x / 3 + y) % 9;
                row[x] = kind == 0   ? TRANSPARENT_KEY
                         : kind == 1 ? Pixel{0}
                                     : static_cast<Pixel>(mixed >> 11);
            }
        }
    }

    static std::vector<Pixel> all_pixels(const RenderSurface& surface) {
        std::vector<Pixel> all;
        for (std::int32_t y = 0; y < surface_size.y; ++y) {
            const std::vector<Pixel> row = testing::row_of(surface, y);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }

    // The untouched surface guards the comparison: if nothing were drawn, the straight and the
    // boxed surface would be equal without proving anything.
    void expect_same_as_boxed(const FontRep& font, std::u16string_view text) const {
        const StraightCase& row = GetParam();
        RenderSurface untouched;
        RenderSurface straight;
        RenderSurface boxed;
        for (RenderSurface* surface : {&untouched, &straight, &boxed}) {
            paint_background(*surface);
        }
        font.draw_text(straight, green, text, row.at, row.size, row.h_align, row.v_align);
        font.draw_text_boxed(boxed, green, text, row.at, row.size, row.h_align, row.v_align);
        EXPECT_NE(all_pixels(boxed), all_pixels(untouched)) << "the case draws something";
        EXPECT_EQ(all_pixels(straight), all_pixels(boxed));
    }

    testing::TemporaryFolder m_folder;
};

// Each row is run in four fonts. Their sizes all differ, so the size in the trace is enough to
// tell which one failed.
TEST_P(StraightText, MatchesTheTextBoxInEachFont) {
    FontDesc bold_italic = dejavu(14);
    bold_italic.bold = true;
    bold_italic.italic = true;
    FontDesc small_italic = dejavu(8);
    small_italic.italic = true;
    FontDesc large = dejavu(20);
    large.face = u"DejaVu Serif";
    for (const FontDesc& desc : {dejavu(10), small_italic, bold_italic, large}) {
        const FontRep font(desc);
        SCOPED_TRACE(::testing::Message() << desc.size << (desc.italic ? " italic" : ""));
        expect_same_as_boxed(font, GetParam().text);
    }
}

// The text is shortened to half the box width, 78 for a box of 156, and the result is then drawn
// in the full box as an ordinary string.
TEST_P(StraightText, MatchesTheTextBoxWithAnEllipsis) {
    const FontRep font(dejavu(12));
    const std::u16string shown = end_ellipsis_text(font, GetParam().text, GetParam().size.x / 2);
    expect_same_as_boxed(font, shown);
}

// Clipping is reached from several sides. The box 7 pixels high with centred text cuts a taller
// line above and below. The box at (-9, -5) loses its first 9 columns and 5 rows to the surface
// edge. The one at (110, 20) would reach (230, 50), so 50 by 20 pixels of it can be seen, and its
// text, set at the bottom, is partly below the surface.
INSTANTIATE_TEST_SUITE_P(
    Lines, StraightText,
    ::testing::Values(
        StraightCase{"KernedLatin", u"AVATAR Tyler fjord", {2, 4}, {156, 30}},
        StraightCase{"OverlappingItalics", u"ffjjffVAWAvwyy", {1, 3}, {156, 30}},
        StraightCase{"CutAtTheBoxEnd", u"Wolfgang Amadeus", {3, 2}, {47, 30}},
        StraightCase{"CutAtTheBoxTopAndBottom",
                     u"Highway 61",
                     {4, 6},
                     {150, 7},
                     HAlignment::LEFT,
                     VAlignment::VCENTER},
        StraightCase{"OverTheSurfaceEdges", u"Jürgen Müller", {-9, -5}, {120, 30}},
        StraightCase{"PastTheSurfaceEnd",
                     u"Szűcs Nguyễn",
                     {110, 20},
                     {120, 30},
                     HAlignment::LEFT,
                     VAlignment::BOTTOM},
        StraightCase{"CombiningAccents", u"Rene\u0301e Zoe\u0308 A\u030A", {2, 4}, {156, 30}},
        StraightCase{
            "Emoji", u"Hi \U0001F600\U0001F389 \U0001F469\u200D\U0001F467", {2, 4}, {156, 30}},
        StraightCase{
            "Cjk", u"\u5C71\u7530\u592A\u90CE \u674E", {2, 4}, {156, 30}, HAlignment::CENTER},
        StraightCase{"Cyrillic",
                     u"\u041E\u043B\u044C\u0433\u0430 \u0412\u043E\u043B\u043A",
                     {2, 4},
                     {156, 30},
                     HAlignment::RIGHT},
        StraightCase{"RightToLeft", u"\u05E9\u05DC\u05D5\u05DD abc", {2, 4}, {156, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelicardia
