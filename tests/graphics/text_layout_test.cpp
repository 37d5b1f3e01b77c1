#include "graphics/font_face.h"
#include "graphics/font_rep.h"
#include "graphics/render_surface.h"
#include "graphics/text.h"
#include "graphics/text_layout.h"
#include "platform/text.h"
#include "support/pixels.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

// What a command prints; the texts passed to it never hold a single quote.
std::string output_of(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    return output;
}

// The glyph ids HarfBuzz's own command line tool gives for the text, in visual order; kerning
// plays no part in the ids.
std::vector<std::uint32_t> hb_shape_ids(const std::string& pattern, const std::string& text) {
    const std::string face = output_of("fc-match -f '%{file}|%{index}' '" + pattern + "'");
    const std::size_t bar = face.find('|');
    const std::string printed =
        output_of("hb-shape --no-positions --no-clusters --no-glyph-names --face-index=" +
                  face.substr(bar + 1) + " '" + face.substr(0, bar) + "' '" + text + "'");
    std::vector<std::uint32_t> ids;
    std::istringstream fields(printed.substr(1));
    for (std::string field; std::getline(fields, field, '|');) {
        ids.push_back(static_cast<std::uint32_t>(std::stoul(field)));
    }
    return ids;
}

std::unique_ptr<FontFace> dejavu_face() {
    return FontFace::open({u"DejaVu Sans", -16, false, false});
}

std::vector<std::uint32_t> ids_of(const ShapedLine& line) {
    std::vector<std::uint32_t> ids;
    for (const PlacedGlyph& glyph : line.glyphs) {
        ids.push_back(glyph.glyph_id);
    }
    return ids;
}

std::vector<std::size_t> clusters_of(const ShapedLine& line) {
    std::vector<std::size_t> clusters;
    for (const PlacedGlyph& glyph : line.glyphs) {
        clusters.push_back(glyph.cluster);
    }
    return clusters;
}

struct ShapingCase {
    const char* name;
    const char* text;
    // The face fontconfig gives for this pattern is the one the line's characters come from:
    // DejaVu Sans itself, or the fall-back for a script it lacks.
    const char* face;
};

void PrintTo(const ShapingCase& row, std::ostream* out) {
    *out << row.name;
}

class Shaping : public ::testing::TestWithParam<ShapingCase> {};

TEST_P(Shaping, GivesHarfBuzzsOwnGlyphsInItsOrder) {
    const std::unique_ptr<FontFace> face = dejavu_face();
    ASSERT_NE(face, nullptr);
    const std::u16string text = platform::utf8_to_utf16(GetParam().text);
    const std::vector<std::uint32_t> expected = hb_shape_ids(GetParam().face, GetParam().text);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ids_of(shape_line(*face, text)), expected);
}

// The Arabic word's letters join (their initial, medial and final forms are other glyphs than
// the letters alone) and stand right to left; the Hindi word makes a conjunct from a virama.
INSTANTIATE_TEST_SUITE_P(
    Words, Shaping,
    ::testing::Values(
        ShapingCase{"ArabicJoinsRightToLeft", "مرحبا", "DejaVu Sans"},
        ShapingCase{"HebrewRightToLeft", "שלום", "DejaVu Sans"},
        ShapingCase{"HindiFromTheFallBack", "नमस्ते", "DejaVu Sans:charset=928:outline=true"},
        ShapingCase{"ChineseFromTheFallBack", "王小明", "DejaVu Sans:charset=738b:outline=true"},
        ShapingCase{"ThaiFromTheFallBack", "สมชาย", "DejaVu Sans:charset=e2a:outline=true"},
        ShapingCase{"EmojiFromTheFallBack", "\U0001F338",
                    "DejaVu Sans:charset=1f338:outline=true"}),
    testing::case_name);

TEST(Shaping, ArabicLettersTakeTheirJoinedForms) {
    const std::unique_ptr<FontFace> face = dejavu_face();
    ASSERT_NE(face, nullptr);
    // Beh alone and beh between two letters are different glyphs.
    const std::vector<std::uint32_t> alone = ids_of(shape_line(*face, u"\u0628"));
    const std::vector<std::uint32_t> joined = ids_of(shape_line(*face, u"\u0628\u0628\u0628"));
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_NE(joined[1], alone[0]);
}

struct OrderCase {
    const char* name;
    std::u16string text;
    bool right_to_left;
    std::vector<std::size_t> clusters; // the characters' indexes from left to right
};

void PrintTo(const OrderCase& row, std::ostream* out) {
    *out << row.name;
}

class VisualOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VisualOrder, FollowsTheBidirectionalAlgorithm) {
    const std::unique_ptr<FontFace> face = dejavu_face();
    ASSERT_NE(face, nullptr);
    const ShapedLine line = shape_line(*face, GetParam().text);
    EXPECT_EQ(line.right_to_left, GetParam().right_to_left);
    EXPECT_EQ(clusters_of(line), GetParam().clusters);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, VisualOrder,
    ::testing::Values(
        OrderCase{"LatinAround",
                  u"ab \u05E9\u05DC\u05D5\u05DD cd",
                  false,
                  {0, 1, 2, 6, 5, 4, 3, 7, 8, 9}},
        OrderCase{"HebrewFirst", u"\u05E9\u05DC\u05D5\u05DD ab", true, {5, 6, 4, 3, 2, 1, 0}},
        OrderCase{"NumberInHebrew", u"\u05D0 12 \u05D1", true, {5, 4, 2, 3, 1, 0}},
        OrderCase{"NoStrongCharacter", u"12 ", false, {0, 1, 2}}),
    testing::case_name);

// Inked columns of a drawn line, from the left.
struct Ink {
    int first = -1;
    int last = -1;
};

Ink ink_of(const RenderSurface& surface) {
    Ink ink;
    for (int x = 0; x < surface.size().x; ++x) {
        for (int y = 0; y < surface.size().y; ++y) {
            if (testing::pixel_at(surface, x, y) != 0xFFFF) {
                ink.last = x;
                if (ink.first < 0) {
                    ink.first = x;
                }
            }
        }
    }
    return ink;
}

FontDesc dejavu(std::int32_t size) {
    FontDesc desc;
    desc.size = size;
    desc.face = u"DejaVu Sans";
    return desc;
}

class TextDirection : public ::testing::Test {
protected:
    Ink drawn(std::u16string_view text, HAlignment h_align) const {
        const FontRep font(dejavu(12));
        RenderSurface surface(Point{200, 20});
        testing::paint(surface, 0xFFFF);
        font.draw_text(surface, Color{0, 0, 0, 255}, text, {0, 0}, {200, 20}, h_align,
                       VAlignment::TOP);
        return ink_of(surface);
    }

    testing::TemporaryFolder m_folder; // fonts log as they are made
};

TEST_F(TextDirection, RightToLeftTextStartsAtTheRightWhereTheBoxAlignsToItsStart) {
    const Ink hebrew = drawn(u"\u05E9\u05DC\u05D5\u05DD", HAlignment::LEFT);
    EXPECT_GT(hebrew.first, 150);
    EXPECT_GE(hebrew.last, 195);
    const Ink latin = drawn(u"abcd", HAlignment::LEFT);
    EXPECT_LE(latin.first, 2);
    EXPECT_LT(latin.last, 50);
    const Ink centred = drawn(u"\u05E9\u05DC\u05D5\u05DD", HAlignment::CENTER);
    EXPECT_GT(centred.first, 60);
    EXPECT_LT(centred.last, 140);
}

TEST_F(TextDirection, FallBackFacesDrawWhatTheFaceLacks) {
    // DejaVu Sans has no Han characters: drawn from its own face they would be empty boxes of
    // one width, from the fall-back they are wider and inked differently.
    const FontRep font(dejavu(12));
    EXPECT_GT(font.measure_text(u"\u738B\u5C0F\u660E").x, font.measure_text(u"abc").x);
    const std::unique_ptr<FontFace> face = dejavu_face();
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->has_character(U'\u738B'));
    const FontFace* fallback = face->fallback(U'\u738B');
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->has_character(U'\u738B'));
    EXPECT_EQ(face->fallback(U'\u5C0F'), fallback);
}

struct ClusterCase {
    const char* name;
    const char* text;
    std::vector<std::size_t> cuts; // the code unit indexes between its grapheme clusters
};

void PrintTo(const ClusterCase& row, std::ostream* out) {
    *out << row.name;
}

class EllipsisCut : public ::testing::TestWithParam<ClusterCase> {
protected:
    testing::TemporaryFolder m_folder;
};

// At every width from nothing to the whole text, the shown start ends between two clusters.
TEST_P(EllipsisCut, FallsBetweenClustersAtEveryWidth) {
    const FontRep font(dejavu(12));
    const std::u16string text = platform::utf8_to_utf16(GetParam().text);
    const std::int32_t full = font.measure_text(text).x;
    for (std::int32_t width = 1; width <= full; ++width) {
        const std::u16string shown = end_ellipsis_text(font, text, width);
        if (shown == text) {
            continue;
        }
        ASSERT_EQ(shown.back(), horizontal_ellipsis);
        const std::size_t kept = shown.size() - 1;
        EXPECT_EQ(shown.substr(0, kept), text.substr(0, kept));
        EXPECT_NE(std::find(GetParam().cuts.begin(), GetParam().cuts.end(), kept),
                  GetParam().cuts.end())
            << "cut at " << kept << " for width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EllipsisCut,
    ::testing::Values(
        ClusterCase{"CombiningAccents", "e\u0301e\u0301e\u0301", {0, 2, 4}},
        ClusterCase{"HindiConjuncts", "नमस्ते", {0, 1, 2, 4}},
        ClusterCase{"ArabicWithVowelMarks", "مُحَمَّد", {0, 2, 5, 7}},
        ClusterCase{"EmojiFamily", "\U0001F468\u200D\U0001F469\u200D\U0001F467ab", {0, 8, 9}}),
    testing::case_name);

} // namespace
} // namespace pelicardia
