#include "screens/avatar.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>

namespace pelicardia {
namespace {

struct ColourCase {
    std::uint32_t key_hash;
    std::size_t colour;
};

// The palette entry of a key is part of how a contact looks from run to run: a change of the
// mix gives every contact another colour.
TEST(PaletteIndex, IsTheSameInEveryRun) {
    for (const ColourCase& entry : {ColourCase{0, 0}, ColourCase{1, 7}, ColourCase{2, 6},
                                    ColourCase{0xDEADBEEF, 1}, ColourCase{0xFFFFFFFF, 1}}) {
        EXPECT_EQ(palette_index(entry.key_hash, 8), entry.colour) << entry.key_hash;
    }
}

TEST(PaletteIndex, NeighbouringKeysSpreadOverTheWholePalette) {
    std::set<std::size_t> used;
    for (std::uint32_t key = 100; key < 132; ++key) {
        const std::size_t colour = palette_index(key, 8);
        EXPECT_LT(colour, 8u);
        used.insert(colour);
    }
    EXPECT_EQ(used.size(), 8u);
}

TEST(PaletteIndex, AnEmptyPaletteHasOnlyItsFallBack) {
    EXPECT_EQ(palette_index(12345, 0), 0u);
    EXPECT_EQ(palette_index(12345, 1), 0u);
}

} // namespace
} // namespace pelicardia
