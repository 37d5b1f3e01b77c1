/*
 * Converts between RGB565 surfaces and PNG data held in memory, using libpng's simplified API.
 * Writing unpacks the surface to tight 8-bit RGB, encodes it and only then touches the disk. Both
 * readers load the whole file, let libpng parse the header, check the size and then decode, in
 * that order, so the header's claim is tested before a pixel buffer is allocated.
 */
#include "graphics/png_file.h"

#include "graphics/render_surface.h"
#include "platform/files.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelicardia {

namespace {

constexpr int channels = 3;
// Larger than any screen; a file that claims more is not read.
constexpr png_uint_32 largest_side = 8192;

// The value moves to the top of the byte and its own high bits fill the gap: 5-bit 17 becomes 136
// | 4 = 140, 6-bit 33 becomes 132 | 2 = 134. The shifts need bits from 4 to 8.
std::uint8_t widen(unsigned value, int bits) {
    return static_cast<std::uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

// Going through row() leaves out the padding at row ends, so the result is tightly packed, as the
// row stride of 0 in encode tells libpng.
std::vector<std::uint8_t> to_rgb(const PixelSurface& surface) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(surface.width()) * surface.height() * channels);
    for (std::int32_t y = 0; y < surface.height(); ++y) {
        const Pixel* row = surface.row(y);
        for (std::int32_t x = 0; x < surface.width(); ++x) {
            rgb.push_back(widen(row[x] >> 11, 5));
            rgb.push_back(widen((row[x] >> 5) & 0x3F, 6));
            rgb.push_back(widen(row[x] & 0x1F, 5));
        }
    }
    return rgb;
}

png_image image_of_size(std::int32_t width, std::int32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return image;
}

// Runs the encoder twice: with a null buffer it only reports the size needed, then it writes into
// a string of that size.
std::optional<std::string> encode(png_image& image, const std::vector<std::uint8_t>& rgb) {
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

// Undoes widen by dropping the low bits: 140 >> 3 is 17 again, 134 >> 2 is 33.
Pixel to_pixel(const std::uint8_t* rgb) {
    return static_cast<Pixel>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
}

} // namespace

bool write_png(const PixelSurface& surface, std::u16string_view path) {
    if (surface.width() < 1 || surface.height() < 1) {
        return false;
    }
    png_image image = image_of_size(surface.width(), surface.height());
    const std::optional<std::string> bytes = encode(image, to_rgb(surface));
    return bytes && platform::replace_file(path, *bytes);
}

std::unique_ptr<PixelSurface> read_png(std::u16string_view path) {
    const std::optional<std::string> bytes = platform::read_file(path);
    if (!bytes) {
        return nullptr;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes->data(), bytes->size()) == 0) {
        return nullptr;
    }
    if (image.width > largest_side || image.height > largest_side) {
        // After a successful begin the image holds libpng's read state. Finishing the read
        // releases it, so leaving before that must free it here.
        png_image_free(&image);
        return nullptr;
    }
    // Set after the begin call, which stores the file's own format here, and before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // With no background colour given, libpng composes transparent pixels on what the buffer
    // already holds; the vector's zeros make that black.
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return nullptr;
    }
    std::unique_ptr<PixelSurface> surface = create_memory_surface(
        {static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height)});
    if (!surface) {
        return nullptr;
    }
    const std::uint8_t* source = rgb.data();
    for (std::int32_t y = 0; y < surface->height(); ++y) {
        Pixel* row = surface->row(y);
        for (std::int32_t x = 0; x < surface->width(); ++x, source += channels) {
            row[x] = to_pixel(source);
        }
    }
    return surface;
}

std::optional<RgbaImage> read_png_rgba(std::u16string_view path) {
    const std::optional<std::string> bytes = platform::read_file(path);
    if (!bytes) {
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes->data(), bytes->size()) == 0) {
        return std::nullopt;
    }
    if (image.width > largest_side || image.height > largest_side) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Four channels keep the alpha, so nothing is composed and the buffer is a third larger than
    // for RGB.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage result{static_cast<std::int32_t>(image.width),
                     static_cast<std::int32_t>(image.height),
                     std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return result;
}

} // namespace pelicardia
