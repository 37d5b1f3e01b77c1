#include "bitmap_converter/pixel_conversion.h"

#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace pelicardia {

namespace {

constexpr std::uint32_t whole_bit = 0x100;
constexpr std::uint32_t half_bit = 0x80;
constexpr std::uint32_t quarter_bit = 0x40;

// What the keyed blend does to the destination behind a translucent pixel at one weight.
struct Blend {
    std::uint32_t weight;
    double kept; // share of the destination that stays
    double loss; // channel units that halving and quartering drop on average

    // The weighted destination of a channel at its brightest.
    int weighted(int max) const {
        return (weight & half_bit ? max >> 1 : 0) + (weight & quarter_bit ? max >> 2 : 0);
    }
};

Blend blend_at(std::uint32_t weight) {
    if (!is_convertible_weight(weight)) {
        fatal_error(u"convert_pixel", u"weight " + platform::to_decimal(weight) +
                                          u" keeps none or all of the destination");
    }
    return {weight, (weight & half_bit ? 0.5 : 0.0) + (weight & quarter_bit ? 0.25 : 0.0),
            (weight & half_bit ? 0.25 : 0.0) + (weight & quarter_bit ? 0.375 : 0.0)};
}

// The values a channel may take: lowest, lowest + step, ... up to highest.
struct Grid {
    int lowest;
    int step;
    int highest;
};

// threshold 0.5 rounds to the nearest value; dithering moves it.
int quantize(double exact, const Grid& grid, double threshold) {
    const int steps = static_cast<int>(std::floor((exact - grid.lowest) / grid.step + threshold));
    return std::clamp(grid.lowest + steps * grid.step, grid.lowest, grid.highest);
}

double scaled(std::uint8_t byte, int max) {
    return byte * max / 255.0;
}

Pixel pack(int red, int green, int blue) {
    return static_cast<Pixel>(red << 11 | green << 5 | blue);
}

Pixel opaque_pixel(Color color, double threshold) {
    return pack(quantize(scaled(color.red, 31), {0, 1, 31}, threshold),
                quantize(scaled(color.green, 63), {1, 2, 63}, threshold),
                quantize(scaled(color.blue, 31), {0, 1, 31}, threshold));
}

// The blend adds the pixel to the weighted destination without saturation, so each channel
// stays within what the brightest destination leaves free; that also keeps red below 31, so the
// pixel is never the transparent key.
Pixel translucent_pixel(Color color, const Blend& blend, double threshold) {
    const auto channel = [&](std::uint8_t byte, int max, int step) {
        const int free = (max - blend.weighted(max)) / step * step;
        const double exact = (1.0 - blend.kept) * scaled(byte, max) + blend.loss;
        return quantize(exact, {0, step, free}, threshold);
    };
    return pack(channel(color.red, 31, 1), channel(color.green, 63, 2), channel(color.blue, 31, 1));
}

enum class Level { transparent, translucent, opaque };

Level level_of(std::uint8_t alpha, double translucent_alpha, double threshold) {
    if (alpha == 0 || alpha == 255) {
        return alpha == 0 ? Level::transparent : Level::opaque;
    }
    const double a = alpha / 255.0;
    if (a < translucent_alpha) {
        return a / translucent_alpha + threshold >= 1.0 ? Level::translucent : Level::transparent;
    }
    return (a - translucent_alpha) / (1.0 - translucent_alpha) + threshold >= 1.0
               ? Level::opaque
               : Level::translucent;
}

double dither_threshold(std::int32_t x, std::int32_t y) {
    constexpr std::array<std::array<int, 4>, 4> bayer{
        {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};
    return (bayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 0.5) / 16.0;
}

} // namespace

bool is_convertible_weight(std::uint32_t weight) {
    return (weight & whole_bit) == 0 && (weight & (half_bit | quarter_bit)) != 0;
}

Pixel convert_pixel(Color color, std::int32_t x, std::int32_t y, const ConversionOptions& options) {
    const Blend blend = blend_at(options.weight);
    const double threshold = options.dither ? dither_threshold(x, y) : 0.5;
    switch (level_of(color.alpha, 1.0 - blend.kept, threshold)) {
    case Level::transparent:
        return TRANSPARENT_KEY;
    case Level::translucent:
        return translucent_pixel(color, blend, threshold);
    case Level::opaque:
        return opaque_pixel(color, threshold);
    }
    return TRANSPARENT_KEY;
}

std::unique_ptr<PixelSurface> convert_image(const RgbaImage& image,
                                            const ConversionOptions& options) {
    std::unique_ptr<PixelSurface> surface = create_memory_surface({image.width, image.height});
    if (!surface) {
        return nullptr;
    }
    const std::uint8_t* rgba = image.rgba.data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        Pixel* row = surface->row(y);
        for (std::int32_t x = 0; x < image.width; ++x, rgba += 4) {
            row[x] = convert_pixel({rgba[0], rgba[1], rgba[2], rgba[3]}, x, y, options);
        }
    }
    return surface;
}

} // namespace pelicardia
