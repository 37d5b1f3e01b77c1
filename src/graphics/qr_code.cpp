/*
 * Turns bytes into a square grid of modules and paints that grid as filled squares. The library's
 * result lives only during encoding; drawing works from the copied grid alone.
 */
#include "graphics/qr_code.h"

#include "graphics/fill.h"
#include "graphics/render_surface.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace pelicardia {

namespace {

constexpr std::int32_t quiet_zone = 4;
constexpr Color dark_colour = {28, 30, 33, 255};
constexpr Color light_colour = {255, 255, 255, 255};

} // namespace

// Version 0 lets libqrencode pick the smallest code that fits. The length is passed along, so zero
// bytes are data like others.
std::optional<QrCode> QrCode::encode(std::string_view bytes) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code) {
        return std::nullopt;
    }
    const std::int32_t size = code->width;
    std::vector<bool> dark(static_cast<std::size_t>(size) * size);
    for (std::size_t module = 0; module < dark.size(); ++module) {
        // Each byte holds several flags about its module; only the lowest bit is its colour.
        dark[module] = (code->data[module] & 1) != 0;
    }
    return QrCode(size, std::move(dark));
}

// Unchecked: both coordinates must lie in [0, size()).
bool QrCode::is_dark(std::int32_t x, std::int32_t y) const {
    return m_dark[static_cast<std::size_t>(y) * m_size + x];
}

void QrCode::draw(RenderSurface& into, Point at, Point box) const {
    const std::int32_t modules = m_size + 2 * quiet_zone;
    // For 25 modules in a 200 x 220 box: 33 with the quiet zone, 200 / 33 = 6 pixels each, 198 in
    // all, offset by (1, 11). A box under 33 pixels still gets 1 and the code overhangs it.
    const std::int32_t module = std::max(1, std::min(box.x, box.y) / modules);
    const Point origin = {at.x + (box.x - modules * module) / 2,
                          at.y + (box.y - modules * module) / 2};
    // Covers the quiet zone and light modules at once, leaving only dark ones to paint.
    fill_rect(into, origin, {modules * module, modules * module}, light_colour);
    for (std::int32_t y = 0; y < m_size; ++y) {
        for (std::int32_t x = 0; x < m_size; ++x) {
            if (is_dark(x, y)) {
                fill_rect(
                    into,
                    {origin.x + (quiet_zone + x) * module, origin.y + (quiet_zone + y) * module},
                    {module, module}, dark_colour);
            }
        }
    }
}

} // namespace pelicardia
