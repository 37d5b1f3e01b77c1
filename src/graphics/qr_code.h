#pragma once

#include "graphics/geometry.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pelicardia {

class RenderSurface;

// A QR code of some bytes as its square of modules: made by libqrencode in 8-bit mode with
// error correction level M, which phones' scanners read at a glance.
class QrCode {
public:
    // None when the bytes do not fit the largest QR code.
    static std::optional<QrCode> encode(std::string_view bytes);

    // Modules a side, without the quiet zone.
    std::int32_t size() const { return m_size; }
    bool is_dark(std::int32_t x, std::int32_t y) const;
    // The code with its quiet zone of four modules, each module the same whole number of pixels
    // (at least one), as large as fits the box and centred in it: dark on white.
    void draw(RenderSurface& into, Point at, Point box) const;

private:
    QrCode(std::int32_t size, std::vector<bool> dark) : m_size(size), m_dark(std::move(dark)) {}

    std::int32_t m_size;
    std::vector<bool> m_dark; // row by row
};

} // namespace pelicardia
