/*
 * Turns a surface into the bytes of a bitmap file: two headers, three colour masks, then the rows.
 * The whole file is built in memory first, so write_bmp can hand it over in one piece.
 */
#include "bitmap_converter/bmp_file.h"

#include "graphics/render_surface.h"
#include "platform/files.h"

#include <cstdint>

namespace pelicardia {

namespace {

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t info_header_size = 40;
constexpr std::uint32_t masks_size = 12;
// 14 + 40 + 12 = 66 bytes stand before the first pixel.
constexpr std::uint32_t pixel_offset = file_header_size + info_header_size + masks_size;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t pixels_per_meter = 3780; // 96 dpi

// Appends the low byte first, whatever the machine's own order: 0xF800 in four bytes becomes 00 F8
// 00 00.
void put(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
}

} // namespace

std::string encode_bmp(const PixelSurface& surface) {
    const auto width = static_cast<std::uint32_t>(surface.width());
    const auto height = static_cast<std::uint32_t>(surface.height());
    // Rounds the row up to a multiple of four: 3 pixels take 6 bytes, and (6 + 3) / 4 * 4 gives 8.
    const std::uint32_t stride = (2 * width + 3) / 4 * 4;
    const std::uint32_t image_size = stride * height;
    std::string bytes;
    bytes.reserve(pixel_offset + image_size);
    bytes += "BM";
    put(bytes, pixel_offset + image_size, 4);
    put(bytes, 0, 4);
    put(bytes, pixel_offset, 4);
    put(bytes, info_header_size, 4);
    put(bytes, width, 4);
    // The cast wraps, so a height of 2 is stored as 0xFFFFFFFE, which reads as -2.
    put(bytes, static_cast<std::uint32_t>(-surface.height()), 4); // negative: top-down
    put(bytes, 1, 2);                                             // planes
    put(bytes, 16, 2);                                            // bits per pixel
    put(bytes, bi_bitfields, 4);
    put(bytes, image_size, 4);
    put(bytes, pixels_per_meter, 4);
    put(bytes, pixels_per_meter, 4);
    put(bytes, 0, 4); // colours used
    put(bytes, 0, 4); // colours important
    // The masks have to come in the order red, green, blue.
    put(bytes, 0xF800, 4);
    put(bytes, 0x07E0, 4);
    put(bytes, 0x001F, 4);
    for (std::int32_t y = 0; y < surface.height(); ++y) {
        const Pixel* row = surface.row(y);
        for (std::int32_t x = 0; x < surface.width(); ++x) {
            put(bytes, row[x], 2);
        }
        // Adds two bytes when the width is odd, none when it is even.
        bytes.append(stride - 2 * width, '\0');
    }
    return bytes;
}

bool write_bmp(const PixelSurface& surface, std::u16string_view path) {
    if (surface.width() < 1 || surface.height() < 1) {
        return false;
    }
    return platform::replace_file(path, encode_bmp(surface));
}

} // namespace pelicardia
