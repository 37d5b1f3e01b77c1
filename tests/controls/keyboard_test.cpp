/*
 * Checks the arithmetic behind the on-screen keyboard without a skin or a form. A pointer offset
 * becomes a shift and an accent step, these pick a character from a layout's sets, the grid places
 * the keys in the free space, and the nearest centre decides which of the overlapping keys a press
 * belongs to.
 */
#include "controls/key_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelicardia {
namespace {

struct SwipeCase {
    const char* name;
    Point now; // the key went down at (100, 100)
    // The shift is 1 for up, -1 for down and 0 for neither; the accent is a count of steps, the
    // same for left and right.
    Swipe expected;
};

class SwipeTest : public testing::TestWithParam<SwipeCase> {};

TEST_P(SwipeTest, FollowsThePointer) {
    const Swipe swipe = swipe_of({100, 100}, GetParam().now);
    EXPECT_EQ(swipe.shift, GetParam().expected.shift);
    EXPECT_EQ(swipe.accent, GetParam().expected.accent);
}

// The limits lie at 21 pixels vertically and 30 sideways. From there on the step is (distance -
// 20) / 10 rounded down: 45 gives 2, and 200 gives 18. Small moves would go below zero by this
// sum, so they are held at 0. The step is not capped here; that is left to the choice of the
// character.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, SwipeTest,
    testing::Values(SwipeCase{"still", {100, 100}, {0, 0}},
                    SwipeCase{"up_by_twenty_is_not_yet_a_swipe", {100, 80}, {0, 0}},
                    SwipeCase{"up", {100, 79}, {1, 0}}, SwipeCase{"down", {100, 121}, {-1, 0}},
                    SwipeCase{"left_29_is_plain", {71, 100}, {0, 0}},
                    SwipeCase{"right_30_is_one_step", {130, 100}, {0, 1}},
                    SwipeCase{"left_45_is_two_steps", {55, 100}, {0, 2}},
                    SwipeCase{"right_50_is_three_steps", {150, 100}, {0, 3}},
                    SwipeCase{"small_move_never_goes_negative", {105, 100}, {0, 0}},
                    SwipeCase{"up_and_sideways", {300, 50}, {1, 18}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CharCase {
    const char* name;
    std::int32_t layout;
    std::int32_t key;
    bool symbols;
    std::int32_t shift;
    std::int32_t accent;
    char16_t expected;
};

class KeyCharTest : public testing::TestWithParam<CharCase> {};

TEST_P(KeyCharTest, PicksTheSetAndTheAccent) {
    const CharCase& c = GetParam();
    // Compared as numbers, so a failure prints the two character codes.
    EXPECT_EQ(
        static_cast<int>(key_char(keyboard_layout(c.layout), c.key, c.symbols, c.shift, c.accent)),
        static_cast<int>(c.expected));
}

// Both swipe directions, 1 and -1, pick the shifted set. An accent step counts from 1 into the
// variants of the chosen character: step 2 on "e" is "é". Too large a step stops at the last
// variant, so 5 on "Е" still gives its single one, "Ё". A character without variants ignores the
// step, and "ß" is the same with and without shift.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyCharTest,
    testing::Values(CharCase{"q", 0, 0, false, 0, 0, u'q'},
                    CharCase{"q_swiped_up", 0, 0, false, 1, 0, u'Q'},
                    CharCase{"q_swiped_down", 0, 0, false, -1, 0, u'Q'},
                    CharCase{"one", 0, 0, true, 0, 0, u'1'},
                    CharCase{"one_swiped_up", 0, 0, true, 1, 0, u'!'},
                    CharCase{"e_plain", 0, 2, false, 0, 0, u'e'},
                    CharCase{"e_two_steps_acute", 0, 2, false, 0, 2, u'é'},
                    CharCase{"e_three_steps_circumflex", 0, 2, false, 0, 3, u'ê'},
                    CharCase{"E_shifted_three_steps", 0, 2, false, 1, 3, u'Ê'},
                    CharCase{"a_far_swipe_capped", 0, 10, false, 0, 18, u'ą'},
                    CharCase{"U_far_swipe_capped", 0, 6, false, 1, 100, u'Ǜ'},
                    CharCase{"o_one_step", 0, 8, false, 0, 1, u'ò'},
                    CharCase{"consonant_ignores_accent", 0, 1, false, 0, 5, u'w'},
                    CharCase{"full_stop_on_the_page", 0, 21, true, 0, 0, u'.'},
                    CharCase{"at_sign_on_the_page", 0, 10, true, 0, 0, u'@'},
                    CharCase{"plus_on_the_page", 0, 13, true, 0, 0, u'+'},
                    CharCase{"euro_swiped", 0, 10, true, 1, 0, u'€'},
                    CharCase{"ru_first", 1, 0, false, 0, 0, u'й'},
                    CharCase{"ru_cyrillic_a_has_no_accents", 1, 13, false, 0, 3, u'а'},
                    CharCase{"ru_shifted_last", 1, 28, false, 1, 0, u'Ю'},
                    CharCase{"ru_ye_steps_to_yo", 1, 4, false, 0, 1, u'ё'},
                    CharCase{"ru_YE_steps_to_YO", 1, 4, false, 1, 5, u'Ё'},
                    CharCase{"ru_soft_sign_steps_to_hard", 1, 26, false, 0, 1, u'ъ'},
                    CharCase{"ru_shifted_symbol_last", 1, 28, true, 1, 0, u'¿'},
                    CharCase{"de_z_where_en_has_y", 2, 5, false, 0, 0, u'z'},
                    CharCase{"de_o_umlaut_key", 2, 19, false, 0, 0, u'ö'},
                    CharCase{"de_A_umlaut_shifted", 2, 27, false, 1, 0, u'Ä'},
                    CharCase{"de_s_steps_to_sharp_s", 2, 11, false, 0, 1, u'ß'},
                    CharCase{"de_S_keeps_sharp_s", 2, 11, false, 1, 1, u'ß'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardLayout, EverySetHasOneCharacterPerKey) {
    // The e-mail and number layouts are not reached by index, so they are put in by hand.
    std::vector<const KeyboardLayout*> all = {&email_layout(), &number_layout()};
    for (std::int32_t index = 0; index < keyboard_layout_count; ++index) {
        all.push_back(&keyboard_layout(index));
    }
    for (const KeyboardLayout* layout : all) {
        for (const auto set :
             {layout->letters, layout->shifted_letters, layout->symbols, layout->shifted_symbols}) {
            // A key number serves as the place in the set, so a set that is too short would leave
            // its last keys without a character, and one too long would have characters no key
            // reaches.
            EXPECT_EQ(set.size(), static_cast<std::size_t>(character_key_count))
                << layout->code.size();
        }
    }
    EXPECT_EQ(keyboard_layout(0).code, u"en");
    EXPECT_EQ(keyboard_layout(1).code, u"ru");
    EXPECT_EQ(keyboard_layout(2).code, u"de");
    // One past the last layout gives the first again, which the language key relies on to go
    // round.
    EXPECT_EQ(keyboard_layout(3).code, u"en");
    EXPECT_EQ(keyboard_layout_of(u"de"), 2);
    EXPECT_EQ(keyboard_layout_of(u"KeyboardLayout"), 0) << "a language without a layout";
}

// Every letter of the alphabet is on a key, or among the variants of one.
TEST(KeyboardLayout, TheRussianAndGermanAlphabetsAreComplete) {
    const struct {
        std::int32_t layout;
        std::u16string_view alphabet;
    } cases[] = {{1, u"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
                 {2, u"abcdefghijklmnopqrstuvwxyzäöüßABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ"}};
    for (const auto& c : cases) {
        const KeyboardLayout& layout = keyboard_layout(c.layout);
        // Gathers what a plain press and a variant can enter, for both cases. "ё", "ъ" and "ß"
        // have no key of their own and are found only as variants of "е", "ь" and "s".
        std::u16string reachable;
        for (const auto set : {layout.letters, layout.shifted_letters}) {
            for (const char16_t letter : set) {
                reachable += letter;
                reachable += key_variants(letter);
            }
        }
        for (const char16_t letter : c.alphabet) {
            EXPECT_NE(reachable.find(letter), std::u16string::npos)
                << static_cast<int>(letter) << " in layout " << c.layout;
        }
    }
}

TEST(KeyboardLayout, EmailAndNumberFieldsGetTheirOwnKeys) {
    EXPECT_EQ(key_char(email_layout(), 19, false, 0, 0), u'@');
    EXPECT_EQ(key_char(email_layout(), 28, false, 0, 0), u'.');
    EXPECT_EQ(key_char(number_layout(), 0, false, 0, 0), u'1');
    EXPECT_EQ(key_char(number_layout(), 10, false, 0, 0), u'+');
    // A zero character marks a key with nothing to type.
    EXPECT_EQ(key_char(number_layout(), 20, false, 0, 0), u'\0') << "the third row has no keys";
}

// The base width of 20 is doubled to 40, and half of that is 20. Three rows share 150 pixels, 50
// each, while a row with its staggered keys needs 40 + 17 = 57. The rows therefore overlap and no
// gap is left.
TEST(KeyGrid, GrowsUntilNeighboursOverlap) {
    const KeyGrid grid = key_grid({0, 0}, {240, 150}, 20);
    EXPECT_EQ(grid.scale, 2);
    EXPECT_EQ(grid.half, 20);
    EXPECT_EQ(grid.stagger, 17);
    EXPECT_EQ(grid.gap, 0);
    EXPECT_EQ(grid.row_height, 50);
    const std::vector<std::int32_t> columns{0, 22, 44, 66, 88, 111, 133, 155, 177, 200};
    for (std::int32_t c = 0; c < 10; ++c) {
        // Keys 10 to 19 are the second row, hence y from 50 and a z-order from 2.
        const KeyPlace place = key_place(grid, 10 + c);
        EXPECT_EQ(place.position.x, columns[static_cast<std::size_t>(c)]) << c;
        EXPECT_EQ(place.position.y, 50 + (c % 2 != 0 ? 17 : 0)) << c;
        EXPECT_EQ(place.size, (Point{40, 40}));
        EXPECT_EQ(place.z_order, 2 + c % 2);
    }
}

TEST(KeyGrid, LeavesAGapWhenRowsHaveRoomAndStartsAtTheFreeSpace) {
    const KeyGrid grid = key_grid({10, 300}, {240, 240}, 20);
    EXPECT_EQ(grid.scale, 2);
    // Now a row has 240 / 3 = 80 pixels for the 57 it needs, which leaves (240 - 171) / 3 = 23.
    EXPECT_EQ(grid.gap, (240 - 3 * 57) / 3);
    const KeyPlace place = key_place(grid, 21);
    // Key 21 is row 2, column 1: x = 10 + 22 = 32 and y = 300 + 160 + 17 + 23 = 500. The free
    // space's corner is added to both.
    EXPECT_EQ(place.position, (Point{10 + 22, 300 + 2 * 80 + 17 + grid.gap}));
    EXPECT_EQ(place.z_order, 5);
}

// A width of 0 stays 0 at any scale, so neighbours would not come to overlap and a search waiting
// for that alone would not end. The half width is kept at 1 or more.
TEST(KeyGrid, AKeyWithoutWidthStillEndsTheSearch) {
    const KeyGrid grid = key_grid({0, 0}, {240, 150}, 0);
    EXPECT_GT(grid.scale, 1);
    EXPECT_GE(grid.half, 1);
}

// The centres are (20, 20) and (42, 37). From (25, 25) the squared distances are 50 and 433; from
// (38, 33) they are 493 and 32.
TEST(NearestCentre, PrefersTheClosestCentreAmongOverlappingBoxes) {
    const std::vector<TargetBox> boxes{{{0, 0}, {40, 40}}, {{22, 17}, {40, 40}}};
    EXPECT_EQ(nearest_centre(boxes, {25, 25}), 0U); // inside both, nearer the first centre
    EXPECT_EQ(nearest_centre(boxes, {38, 33}), 1U);
}

// The limit is exclusive and works on squares: 21 pixels give 441, which is below 22 * 22 = 484.
// It is a circle, not a box: 16 both ways gives 512 and misses, although each side is under 22.
TEST(NearestCentre, NeedsACentreCloserThan22Pixels) {
    const std::vector<TargetBox> boxes{{{0, 0}, {40, 40}}};
    EXPECT_EQ(nearest_centre(boxes, {20 + 21, 20}), 0U);
    EXPECT_EQ(nearest_centre(boxes, {20 + 22, 20}), std::nullopt); // 484 is not below 484
    EXPECT_EQ(nearest_centre(boxes, {20 + 15, 20 + 16}), 0U);      // 481
    EXPECT_EQ(nearest_centre(boxes, {20 + 16, 20 + 16}), std::nullopt);
}

// The point is 10 from both centres. The later box wins, which fits a list in painting order: it
// is the one seen on top.
TEST(NearestCentre, OfEqualDistancesTakesTheOnePaintedLast) {
    const std::vector<TargetBox> boxes{{{0, 0}, {20, 20}}, {{20, 0}, {20, 20}}};
    EXPECT_EQ(nearest_centre(boxes, {20, 10}), 1U);
}

} // namespace
} // namespace pelicardia
