#pragma once

#include "graphics/geometry.h"

#include <cstdint>
#include <memory>

namespace pelicardia {

class PixelSurface;
struct RgbaImage;

// How art becomes the pixels that a control composites with the keyed blend at one weight.
struct ConversionOptions {
    // The keyed blend weight of the controls that draw the pictures.
    std::uint32_t weight = 64;
    // Ordered dithering (4 x 4 Bayer) of colour and alpha, so that gradients do not band.
    bool dither = false;
};

// True when the keyed blend keeps a quarter, a half or three quarters of the destination at this
// weight (64, 128, 255 and the like): only then is there a translucent pixel to make.
bool is_convertible_weight(std::uint32_t weight);

// One pixel of art at (x, y); the position only matters when dithering. Alpha picks the nearest
// of three levels: the transparent key, a translucent pixel (as opaque as the blend at
// options.weight lets one be) or an opaque pixel; so faint pixels become the key and nearly
// opaque ones opaque. Channels round to the nearest value they can take: opaque green takes only
// odd values, its lowest bit being OPAQUE_BIT, and translucent green only even ones. Dithering
// replaces "nearest" by an ordered threshold. A weight that is_convertible_weight refuses is a
// fatal error.
Pixel convert_pixel(Color color, std::int32_t x, std::int32_t y, const ConversionOptions& options);

// Every pixel of the image; none when the memory cannot be had.
std::unique_ptr<PixelSurface> convert_image(const RgbaImage& image,
                                            const ConversionOptions& options);

} // namespace pelicardia
