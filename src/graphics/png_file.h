#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pelicardia {

class PixelSurface;

// Writes the surface as an 8-bit RGB PNG, replacing the file atomically. Each channel is
// widened exactly, its high bits repeated below it (red 31 becomes 255, red 1 becomes 8), so
// reading the file back gives the same pixels. False when the surface is empty or the file
// cannot be written.
bool write_png(const PixelSurface& surface, std::u16string_view path);

// Reads a PNG of any kind into RGB565 pixels, each channel truncated, transparency composed on
// black. None when the file cannot be read, is no PNG or is larger than 8192 pixels a side.
std::unique_ptr<PixelSurface> read_png(std::u16string_view path);

// Art as drawn: four bytes a pixel (red, green, blue, alpha, alpha not premultiplied), rows top
// to bottom.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Reads a PNG of any kind as 8-bit RGBA; a file without alpha is opaque. None when read_png
// gives none.
std::optional<RgbaImage> read_png_rgba(std::u16string_view path);

} // namespace pelicardia
