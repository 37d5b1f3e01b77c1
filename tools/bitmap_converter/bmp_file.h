#pragma once

#include <string>
#include <string_view>

namespace pelicardia {

class PixelSurface;

// The bytes of a 16-bit BMP holding the surface's pixels exactly: rows stored top-down and
// padded to four bytes, as load_565 reads them, with the RGB565 masks of BI_BITFIELDS so that
// other viewers show the same colours.
std::string encode_bmp(const PixelSurface& surface);

// Writes encode_bmp to path (extension included), replacing the file atomically. False when the
// surface is empty or the file cannot be written.
bool write_bmp(const PixelSurface& surface, std::u16string_view path);

} // namespace pelicardia
