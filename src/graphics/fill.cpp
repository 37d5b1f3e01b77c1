/*
 * Fills or shades a rectangle of RGB565 pixels, handling two pixels at once as a 32-bit word and
 * several words at once as a vector. Both operations hand two callbacks to one clipping walk: one
 * for a lone pixel at a row's edge, one for the run of pairs between. Nothing is written when the
 * surface has no target or the rectangle misses the clip.
 */
#include "graphics/fill.h"

#include "graphics/pixel_vector.h"
#include "graphics/render_surface.h"

#include <algorithm>
#include <cstdint>

namespace pelicardia {
namespace {

using PixelPair = std::uint32_t;

constexpr PixelPair both(Pixel pixel) {
    return PixelPair{pixel} << 16 | pixel;
}

// Visits the visible part of [at, at + size) row by row: an odd first or last pixel alone, and
// the aligned pairs between them as 32-bit words.
template <typename Single, typename Pairs>
void for_each_span(RenderSurface& into, Point at, Point size, Single single, Pairs pairs) {
    PixelSurface* target = into.target();
    if (!target) {
        return;
    }
    const Rect& clip = into.clip();
    const std::int32_t first_x = std::max(clip.left, at.x);
    const std::int32_t first_y = std::max(clip.top, at.y);
    // Summed in 64 bits, so that a large size cannot wrap around before the clip limits it.
    const auto last_x =
        static_cast<std::int32_t>(std::min(std::int64_t{clip.right}, std::int64_t{at.x} + size.x));
    const auto last_y =
        static_cast<std::int32_t>(std::min(std::int64_t{clip.bottom}, std::int64_t{at.y} + size.y));
    if (first_x >= last_x || first_y >= last_y) {
        return;
    }
    // An odd start is rounded up and an odd end down. With first_x 3 and last_x 9, pixel 3 goes
    // alone, two pairs cover 4 to 7, and pixel 8 goes alone. A row one pixel wide has no pairs and
    // gets exactly one single call.
    const std::int32_t pairs_begin = first_x + (first_x & 1);
    const std::int32_t pair_count = (last_x - (last_x & 1) - pairs_begin) / 2;
    for (std::int32_t y = first_y; y < last_y; ++y) {
        Pixel* row = target->row(y);
        if (first_x & 1) {
            single(row + first_x);
        }
        pairs(row + pairs_begin, pair_count);
        if (last_x & 1) {
            single(row + last_x - 1);
        }
    }
}

// Applies change to count pixel pairs, four at a time while it can.
template <typename Change>
void change_pairs(Pixel* pixels, std::int32_t count, Change change) {
    std::int32_t i = 0;
    for (; i + pairs_per_vector <= count; i += pairs_per_vector) {
        store(pixels + 2 * i, change(load<PairVector>(pixels + 2 * i)));
    }
    for (; i < count; ++i) {
        store(pixels + 2 * i, change(load<PixelPair>(pixels + 2 * i)));
    }
}

struct Shade {
    // Each of the low three bits of level switches one term on through its mask. The half mask
    // clears the top bit of every channel and the quarter mask the top two, because the shift
    // moves bits of the neighbouring channel or pixel in there: 0xFFFF shifted by two and masked
    // is 0x39E7.
    explicit Shade(int level)
        : whole(level & 4 ? 0xFFFFFFFF : 0), half(level & 2 ? 0x7BEF7BEF : 0),
          quarter(level & 1 ? 0x39E739E7 : 0) {}

    // A pair is one 32-bit sum, like a single pixel's: nothing stops a carry between halves.
    template <typename Word>
    Word weighted(Word word) const {
        return (word & whole) + ((word >> 1) & half) + ((word >> 2) & quarter);
    }

    PixelPair whole;
    PixelPair half;
    PixelPair quarter;
};

} // namespace

void fill_rect(RenderSurface& into, Point at, Point size, Color color) {
    const Pixel pixel = to_rgb565(color);
    const PixelPair pair = both(pixel);
    for_each_span(
        into, at, size, [pixel](Pixel* single) { *single = pixel; },
        [pair](Pixel* pixels, std::int32_t count) {
            // Adding the scalar to a zero vector copies the pair into every lane.
            const PairVector pairs = PairVector{} + pair;
            std::int32_t i = 0;
            for (; i + pairs_per_vector <= count; i += pairs_per_vector) {
                store(pixels + 2 * i, pairs);
            }
            for (; i < count; ++i) {
                store(pixels + 2 * i, pair);
            }
        });
}

void shade_rect(RenderSurface& into, Point at, Point size, Color color, int level) {
    const Pixel pixel = to_rgb565(color);
    const PixelPair pair = both(pixel);
    const Shade shade(level);
    for_each_span(
        into, at, size,
        [&](Pixel* single) {
            *single = static_cast<Pixel>(shade.weighted(PixelPair{*single}) + pixel);
        },
        [&](Pixel* pixels, std::int32_t count) {
            // The lambda is generic because change_pairs calls it with whole vectors first and
            // then with single leftover pairs.
            change_pairs(pixels, count, [&](auto pairs) { return shade.weighted(pairs) + pair; });
        });
}

} // namespace pelicardia
