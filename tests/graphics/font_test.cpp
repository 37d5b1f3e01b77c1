/*
 * Tests the reference-counted handle that fonts are held by, the font that does nothing, and the
 * real font that shapes, measures and draws text. The handle tests count destructions through a
 * small helper class. The real-font tests build a font from a description and judge it by measured
 * sizes, drawn pixels, kept glyphs and shapes, and the log lines its construction writes. Most of
 * them rely on the metrics of the DejaVu faces. Their fixtures own a temporary folder that is in
 * place before a font is made.
 */
#include "graphics/font.h"
#include "graphics/font_face.h"
#include "graphics/font_rep.h"
#include "graphics/render_surface.h"
#include "graphics/text.h"
#include "support/environment.h"
#include "support/log_capture.h"
#include "support/pixels.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

// Counts its destructions, so a test sees when and how often the last holder let go.
class Counted {
public:
    // Keeps a reference to the caller's counter, so the counter must outlive every holder. The
    // tests declare it before their handles for that reason.
    explicit Counted(int& destroyed) : m_destroyed(destroyed) {}
    // Virtual, so that a derived object can be deleted through a handle to its base.
    virtual ~Counted() { ++m_destroyed; }

private:
    int& m_destroyed;
};

class DerivedCounted final : public Counted {
public:
    using Counted::Counted;
};

TEST(SharedRef, LastHolderDestroysTheObjectOnce) {
    int destroyed = 0;
    {
        SharedRef<Counted> first{std::make_unique<Counted>(destroyed)};
        {
            // The copy adds a holder for the length of this block. Leaving the block must only
            // lower the count; the object goes when the outer block ends.
            const SharedRef<Counted> second = first;
            EXPECT_EQ(first.use_count(), 2);
        }
        EXPECT_EQ(first.use_count(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedRef, AssigningTheSameObjectChangesNothing) {
    int destroyed = 0;
    SharedRef<Counted> first{std::make_unique<Counted>(destroyed)};
    SharedRef<Counted> second = first;
    SharedRef<Counted>& alias = first;
    // Self-assignment through another name, followed by assignment from a handle that already
    // shares the object. Each must take as many holds as it gives up, so the count stays at the
    // two handles.
    first = alias;
    first = second;
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(destroyed, 0);
}

TEST(SharedRef, AssigningAnotherObjectReleasesTheOld) {
    int destroyed_old = 0;
    int destroyed_new = 0;
    SharedRef<Counted> held{std::make_unique<Counted>(destroyed_old)};
    const SharedRef<Counted> other{std::make_unique<Counted>(destroyed_new)};
    // held was the only holder of the old object, so that object is destroyed during the
    // assignment and not at the end of the test.
    held = other;
    EXPECT_EQ(destroyed_old, 1);
    EXPECT_EQ(held.get(), other.get());
    EXPECT_EQ(other.use_count(), 2);
}

TEST(SharedRef, DerivedHandleSharesTheCountAndDestroysThroughTheBase) {
    int destroyed = 0;
    SharedRef<DerivedCounted> derived{std::make_unique<DerivedCounted>(destroyed)};
    // Converting to a base handle joins the existing count. A count of its own would destroy the
    // object twice, once for each kind of handle.
    SharedRef<Counted> base = derived;
    EXPECT_EQ(base.use_count(), 2);
    // Assigning an empty handle gives up the derived hold. The base handle is then the last one
    // and has to destroy the object.
    derived = SharedRef<DerivedCounted>();
    EXPECT_EQ(destroyed, 0);
    base = SharedRef<Counted>();
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedRef, MovingLeavesTheSourceEmpty) {
    int destroyed = 0;
    SharedRef<Counted> first{std::make_unique<Counted>(destroyed)};
    SharedRef<Counted> second = std::move(first);
    // The hold is handed over, not copied: the source tests false and the count is still 1.
    EXPECT_FALSE(first);
    EXPECT_EQ(second.use_count(), 1);
}

// Four threads each copy and drop the handle 20000 times. With a plain integer count, updates
// would be lost, leaving a wrong total or destroying the object while it is still shared.
TEST(SharedRef, CountsStayExactAcrossThreads) {
    int destroyed = 0;
    const SharedRef<Counted> shared{std::make_unique<Counted>(destroyed)};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                const SharedRef<Counted> copy = shared;
            }
        });
    }
    // The threads use shared by reference, so they have to end before the count is read and before
    // shared goes out of scope.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(DefaultFont, IsOneNullFontWithTheDefaultDescription) {
    const FontHandle first = default_font();
    const FontHandle second = default_font();
    EXPECT_EQ(first.get(), second.get());
    // The font behind the default handle is checked by its real type, since a NullFont can stand
    // in wherever a font is needed without drawing.
    EXPECT_NE(dynamic_cast<const NullFont*>(first.get()), nullptr);
    EXPECT_EQ(first->description(), FontDesc{});
    EXPECT_EQ(first->description().face, u"Tahoma");
}

TEST(NullFont, MeasuresNothingAndDrawsNothing) {
    const NullFont font;
    EXPECT_EQ(font.measure_text(u"Any text"), Point{});
    EXPECT_EQ(font.measure_text(u""), Point{});
    // A new surface holds zeros and the text colour is white, so a single drawn pixel would show
    // in the rows compared below.
    RenderSurface surface(Point{20, 10});
    font.draw_text(surface, Color{255, 255, 255, 255}, u"Text", {0, 0}, {20, 10}, HAlignment::LEFT,
                   VAlignment::TOP);
    font.draw_text_end_ellipsis(surface, Color{255, 255, 255, 255}, u"Text", {0, 0}, {20, 10},
                                HAlignment::LEFT, VAlignment::TOP);
    for (int y = 0; y < 10; ++y) {
        ASSERT_EQ(testing::row_of(surface, y), std::vector<Pixel>(20, 0));
    }
}

// The line heights expected in these tests come from the metrics of this face, so another face
// here would need other numbers.
FontDesc dejavu(std::int32_t size, std::int32_t scale = 1) {
    FontDesc desc;
    desc.size = size;
    desc.scale = scale;
    desc.face = u"DejaVu Sans";
    return desc;
}

struct LineHeightCase {
    const char* name;
    std::int32_t size;
    std::int32_t scale;
    std::int32_t line_height;
};

// Listed by its name, not its bytes.
void PrintTo(const LineHeightCase& row, std::ostream* out) {
    *out << row.name;
}

// Fonts log as they are made: the settings and the log stay in a private folder.
class FontRepLineHeight : public ::testing::TestWithParam<LineHeightCase> {
protected:
    // As a fixture member it is created before the test body and removed after the body's fonts
    // are gone, so it is there whenever a font writes its log.
    testing::TemporaryFolder m_folder;
};

class FontRepTest : public ::testing::Test {
protected:
    testing::TemporaryFolder m_folder;
};

// DejaVu Sans rises 1901 and falls 483 of its 2048 units: an em of 16 pixels gives lines of
// 15 + 4 pixels, 32 gives 30 + 8, and 13 gives 13 + 4.
TEST_P(FontRepLineHeight, FollowsTheEmHeightOfThePointSize) {
    const FontRep font(dejavu(GetParam().size, GetParam().scale));
    ASSERT_TRUE(font.created());
    // Empty text still has the height of one line, and "Ag" has no more: the height comes from the
    // face and not from the letters.
    EXPECT_EQ(font.measure_text(u"").y, GetParam().line_height);
    EXPECT_EQ(font.measure_text(u"Ag").y, GetParam().line_height);
}

// The rise and the fall are rounded up separately. At 13 pixels they are 12.07 and 3.07, which
// gives 13 + 4 = 17; rounding their sum of 15.13 would give 16.
INSTANTIATE_TEST_SUITE_P(Sizes, FontRepLineHeight,
                         ::testing::Values(LineHeightCase{"TwelvePoints", 12, 1, 19},
                                           LineHeightCase{"TwelvePointsDoubled", 12, 2, 38},
                                           LineHeightCase{"TenPoints", 10, 1, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

// Far more large glyphs than the budget holds, each its own line so that the shaped lines go
// too; the text drawn first is drawn the same once its glyphs were let go and rendered again.
TEST_F(FontRepTest, KeptGlyphsStayWithinTheirBudgetAndTextStillDrawsTheSame) {
    const FontRep font(dejavu(60));
    ASSERT_TRUE(font.created());
    // Each call draws on a new white surface and returns all its pixels, so two results can be
    // compared without traces of an earlier drawing.
    const auto drawn = [&](std::u16string_view text) {
        RenderSurface surface({600, 120});
        testing::paint(surface, Pixel{0xFFFF});
        font.draw_text(surface, Color{20, 30, 200, 255}, text, {0, 0}, {600, 120}, HAlignment::LEFT,
                       VAlignment::TOP);
        return testing::pixels_of(surface);
    };
    const std::vector<Pixel> first = drawn(u"Hamburg");
    std::size_t most = 0;
    // Both ends of each range are included. Together they give 371 different characters from the
    // Latin, Greek and Cyrillic blocks.
    for (const auto& [from, to] : {std::pair{0x41, 0x7A}, std::pair{0xC0, 0x17F},
                                   std::pair{0x391, 0x3C9}, std::pair{0x410, 0x44F}}) {
        for (char16_t character = from; character <= to; ++character) {
            drawn(std::u16string_view(&character, 1));
            // The peak is recorded after each drawing, since the total can drop again when glyphs
            // are let go.
            most = std::max(most, font.glyph_bytes());
        }
    }
    // Within the budget, but for the glyph that came last, which stays however large.
    EXPECT_LE(most, FontFace::glyph_budget + 80 * 80);
    // A guard on the test itself: if only a few bytes had been kept, the upper bound above would
    // hold without showing anything.
    EXPECT_GT(most, FontFace::glyph_budget / 2) << "the budget was reached";
    EXPECT_EQ(drawn(u"Hamburg"), first);
}

// The search for where the ellipsis goes tries many beginnings of the text; only what is drawn
// is kept, so that it leaves room for the lines drawn again and again.
TEST_F(FontRepTest, AnEllipsisSearchKeepsNoShapeOfTheBeginningsItTried) {
    const FontRep font(dejavu(12));
    const std::u16string text = u"Somebody with a name far too long for its row";
    RenderSurface surface({200, 20});
    font.draw_text_end_ellipsis(surface, Color{0, 0, 0, 255}, text, {0, 0}, {80, 20},
                                HAlignment::LEFT, VAlignment::TOP);
    font.draw_text_start_ellipsis(surface, Color{0, 0, 0, 255}, text, {0, 0}, {80, 20},
                                  HAlignment::LEFT, VAlignment::TOP);
    EXPECT_TRUE(font.keeps_shape_of(text)) << "measured whole first";
    // Covers each proper beginning and each proper ending, because the two draws above search from
    // opposite ends. The drawn lines also contain an ellipsis, so they are not among these.
    for (std::size_t length = 1; length < text.size(); ++length) {
        EXPECT_FALSE(font.keeps_shape_of(text.substr(0, length))) << length;
        EXPECT_FALSE(font.keeps_shape_of(text.substr(length))) << length;
    }
    const std::u16string end = end_ellipsis_text(font, text, 80);
    // Asked before the measuring below, so that measuring this text cannot be the reason its shape
    // is kept.
    EXPECT_TRUE(font.keeps_shape_of(end)) << "what is drawn is kept";
    EXPECT_LT(font.measure_text(end).x, 80);
}

TEST_F(FontRepTest, KeepsItsDescription) {
    FontDesc desc = dejavu(9, 2);
    desc.underline = true;
    const FontRep font(desc);
    EXPECT_EQ(font.description(), desc);
}

TEST_F(FontRepTest, MeasuresLineBreaksAsNewLines) {
    const FontRep font(dejavu(12));
    const Point one = font.measure_text(u"Wide line");
    // The width is that of the widest line, not the sum, and the height counts the lines. In the
    // next case "\r\n" is one break and the lone "\r" another, which makes three lines.
    EXPECT_EQ(font.measure_text(u"Wide line\nA"), (Point{one.x, 2 * one.y}));
    EXPECT_EQ(font.measure_text(u"A\r\nWide line\rB").y, 3 * one.y);
    EXPECT_EQ(font.measure_text(u"").x, 0);
}

// An ampersand is not taken as the mark of a keyboard shortcut, as some text functions do: it has
// a width and adds all of it between two letters.
TEST_F(FontRepTest, MeasuresAnAmpersandAsACharacter) {
    const FontRep font(dejavu(12));
    EXPECT_GT(font.measure_text(u"&").x, 0);
    EXPECT_EQ(font.measure_text(u"a&b").x, font.measure_text(u"ab").x + font.measure_text(u"&").x);
}

// Half of a pair measures like the replacement character. If the two halves of U+1F600 were
// measured separately, the result would be exactly twice that width, so anything less shows that
// they were joined.
TEST_F(FontRepTest, MeasuresASurrogatePairAsOneCharacter) {
    const FontRep font(dejavu(12));
    const std::u16string lone_high(1, u'\xD83D'); // drawn as U+FFFD
    EXPECT_EQ(font.measure_text(lone_high).x, font.measure_text(u"\uFFFD").x);
    EXPECT_LT(font.measure_text(u"\U0001F600").x, 2 * font.measure_text(lone_high).x);
}

// Four narrow and four wide letters take the same width only where all characters advance equally.
bool is_monospaced(const Font& font) {
    return font.measure_text(u"iiii").x == font.measure_text(u"MMMM").x;
}

TEST_F(FontRepTest, AMissingFaceFallsBackToFontconfigsChoice) {
    FontDesc desc = dejavu(12);
    desc.face = u"No Such Face Anywhere";
    const FontRep font(desc);
    EXPECT_TRUE(font.created());
    EXPECT_GT(font.measure_text(u"Text").x, 0);
}

// Only the first 31 characters name the face: here they name a monospaced face, while the
// whole name names none and would fall back to a proportional one.
TEST_F(FontRepTest, OnlyTheFirstThirtyOneCharactersNameTheFace) {
    FontDesc desc = dejavu(12);
    // "DejaVu Sans Mono" has 16 characters and 15 spaces follow, so the cut at 31 falls just
    // before "Nowhere!!". The spaces left at the end must not keep the name from matching. The
    // length check below guards this count.
    desc.face = u"DejaVu Sans Mono               Nowhere!!";
    ASSERT_EQ(desc.face.size(), 40u);
    EXPECT_TRUE(is_monospaced(FontRep(desc)));
    EXPECT_FALSE(is_monospaced(FontRep(dejavu(12))));
}

TEST_F(FontRepTest, BoldIsWider) {
    FontDesc bold = dejavu(12);
    bold.bold = true;
    EXPECT_GT(FontRep(bold).measure_text(u"mmmm").x, FontRep(dejavu(12)).measure_text(u"mmmm").x);
}

// This face has no bold of its own, so the bold is made by widening the outlines.
TEST_F(FontRepTest, BoldIsMadeWhereTheFaceHasNone) {
    FontDesc regular = dejavu(12);
    regular.face = u"DejaVu Math TeX Gyre";
    FontDesc bold = regular;
    bold.bold = true;
    EXPECT_GT(FontRep(bold).measure_text(u"mmmm").x, FontRep(regular).measure_text(u"mmmm").x);
}

// 100000 points ask for 133333 pixels. created() reports the failure, yet the font can still be
// measured, with the line height of a font made from the default description.
TEST_F(FontRepTest, HugeSizeFailsAndDrawsWithTheDefaultFace) {
    const FontRep font(dejavu(100000));
    EXPECT_FALSE(font.created());
    EXPECT_EQ(font.measure_text(u"").y, FontRep(FontDesc{}).measure_text(u"").y);
}

TEST_F(FontRepTest, LogsTheScreenDpiAndTheHeightAtNinetySixDpi) {
    testing::Environment environment;
    // The variable has to be set and the capture started before the font is made, because the
    // constructor writes the line. The logged resolution follows the variable, while the height
    // stays at the -16 that 12 points give at 96 dpi.
    environment.set("PELICARDIA_DPI", "192");
    const testing::LogCapture capture;
    const FontRep font(dejavu(12));
    EXPECT_EQ(capture.text(), "dpiy=192 log_font.lfHeight=-16}\n");
}

// A negative size gives a positive height: 100000 * 96 / 72 is 133333 after truncation. The height
// is logged first and the error after it, so both lines are expected in this order.
TEST_F(FontRepTest, LogsAFailedCreation) {
    const testing::LogCapture capture;
    const FontRep font(dejavu(-100000));
    EXPECT_EQ(capture.text(), "dpiy=96 log_font.lfHeight=133333}\n"
                              "ERROR: FontRep::FontRep() Failed to create font\n");
}

} // namespace
} // namespace pelicardia
