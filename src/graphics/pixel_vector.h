#pragma once

#include "graphics/geometry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pelicardia {

// Eight pixels, or four pixel pairs, in one 128-bit vector. GCC and Clang turn the arithmetic
// into SSE2 or NEON instructions at any optimisation level, so the kernels do not depend on the
// compiler's loop vectoriser.
using PixelVector = Pixel __attribute__((vector_size(16)));
using PairVector = std::uint32_t __attribute__((vector_size(16)));

inline constexpr int pixels_per_vector = 8;
inline constexpr int pairs_per_vector = 4;

// Unaligned access to pixels as words or vectors.
template <typename Word>
Word load(const Pixel* pixels) {
    Word word;
    std::memcpy(&word, pixels, sizeof word);
    return word;
}

template <typename Word>
void store(Pixel* pixels, Word word) {
    std::memcpy(pixels, &word, sizeof word);
}

// Copies count pixels; the two ranges must not overlap. Rows go through the C library's copy,
// which picks the widest vectors the processor has; narrow runs, as a row's edges, are copied
// here a vector at a time, which costs less than the call.
inline void copy_pixels(Pixel* destination, const Pixel* source, std::ptrdiff_t count) {
    constexpr std::ptrdiff_t short_run = 4 * pixels_per_vector;
    if (count >= short_run) {
        std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(Pixel));
        return;
    }
    std::ptrdiff_t i = 0;
    for (; i + pixels_per_vector <= count; i += pixels_per_vector) {
        store(destination + i, load<PixelVector>(source + i));
    }
    for (; i < count; ++i) {
        destination[i] = source[i];
    }
}

// All ones where the pixel equals value, else zero.
inline PixelVector equal_mask(PixelVector pixels, Pixel value) {
    return __builtin_convertvector(pixels == value, PixelVector);
}
inline Pixel equal_mask(Pixel pixel, Pixel value) {
    return static_cast<Pixel>(-static_cast<int>(pixel == value));
}

} // namespace pelicardia
