/*
 * Feeds rectangles to a Damage object and compares what it holds with tables of expected results.
 * One table goes through add(), which joins rectangles, and is read back with rects(); the other
 * goes through add_covered() and asks uncovered() what remains of a further rectangle. Rectangles
 * are written left, top, right, bottom. Results are sorted on both sides before comparison, so the
 * tests fix which rectangles come out but leave their order free.
 */
#include "graphics/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace pelicardia {
namespace {

struct DamageCase {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> expected;
};

// The rectangles in any order.
std::vector<Rect> sorted(std::vector<Rect> rects) {
    // Comparing all four sides makes this a total order, so equal collections sort to equal
    // sequences. Duplicates are kept, and a rectangle reported twice would still fail a
    // comparison.
    std::ranges::sort(rects, [](const Rect& a, const Rect& b) {
        return std::tie(a.left, a.top, a.right, a.bottom) <
               std::tie(b.left, b.top, b.right, b.bottom);
    });
    return rects;
}

// Merging has to be repeated until nothing meets. In the case that reaches a third, {5, 0, 35, 5}
// joins {0, 0, 10, 10} to give {0, 0, 35, 10}, which then overlaps {30, 0, 40, 10} and ends as {0,
// 0, 40, 10}.
TEST(DamageTest, OverlappingOrTouchingRectanglesMergeAndOthersStayApart) {
    const DamageCase cases[] = {
        {"nothing", {}, {}},
        {"an empty rectangle adds nothing", {{5, 5, 5, 9}, {3, 3, 1, 1}}, {}},
        {"apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}}},
        {"touching edges", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        {"the same twice", {{2, 2, 4, 4}, {2, 2, 4, 4}}, {{2, 2, 4, 4}}},
        {"a merge that reaches a third",
         {{0, 0, 10, 10}, {30, 0, 40, 10}, {5, 0, 35, 5}},
         {{0, 0, 40, 10}}},
        {"a merge that grows onto one the added did not meet",
         {{0, 20, 10, 30}, {0, 0, 10, 10}, {5, 5, 10, 21}},
         {{0, 0, 10, 30}}},
    };
    for (const DamageCase& test : cases) {
        Damage damage;
        for (const Rect& rect : test.added) {
            damage.add(rect);
        }
        EXPECT_EQ(sorted(damage.rects()), sorted(test.expected)) << test.name;
        EXPECT_EQ(damage.empty(), test.expected.empty()) << test.name;
        EXPECT_FALSE(damage.everything()) << test.name;
    }
}

struct UncoveredCase {
    const char* name;
    std::vector<Rect> covered;
    Rect rect;
    std::vector<Rect> expected;
};

// The expected pieces pin how the remainder is cut, not just its area. Around the hole {4, 4, 6,
// 6}, the strips above and below keep the full width, and the left and right pieces span only rows
// 4 to 6. With two cuts, the first leaves {5, 0, 10, 10} and the second reduces that to {5, 5, 10,
// 10}.
TEST(DamageTest, WhatNothingCoversIsTheRectangleWithoutTheCoveredParts) {
    const UncoveredCase cases[] = {
        {"nothing covered", {}, {0, 0, 10, 10}, {{0, 0, 10, 10}}},
        {"covered elsewhere", {{20, 20, 30, 30}}, {0, 0, 10, 10}, {{0, 0, 10, 10}}},
        {"all covered", {{0, 0, 10, 10}}, {2, 2, 8, 8}, {}},
        {"a hole in the middle",
         {{4, 4, 6, 6}},
         {0, 0, 10, 10},
         {{0, 0, 10, 4}, {0, 6, 10, 10}, {0, 4, 4, 6}, {6, 4, 10, 6}}},
        {"the bottom covered", {{0, 5, 10, 20}}, {0, 0, 10, 10}, {{0, 0, 10, 5}}},
        {"two cuts", {{0, 0, 5, 10}, {5, 0, 10, 5}}, {0, 0, 10, 10}, {{5, 5, 10, 10}}},
        {"an empty rectangle", {{0, 0, 10, 10}}, {5, 5, 5, 5}, {}},
    };
    for (const UncoveredCase& test : cases) {
        Damage damage;
        for (const Rect& rect : test.covered) {
            damage.add_covered(rect);
        }
        EXPECT_EQ(sorted(damage.uncovered(test.rect)), sorted(test.expected)) << test.name;
    }
}

// No rectangle is added here, so empty() has to take the everything state into account as well as
// the list.
TEST(DamageTest, EverythingIsNeverEmpty) {
    Damage damage;
    damage.add_everything();
    EXPECT_TRUE(damage.everything());
    EXPECT_FALSE(damage.empty());
}

} // namespace
} // namespace pelicardia
