/*
 * Draws strings from a bitmap font compiled into the program. draw_debug_text checks that a whole
 * cell fits before each glyph, which is what lets draw_glyph write its pixels without bounds
 * checks.
 */
#include "graphics/debug_text.h"

#include "graphics/render_surface.h"

#include <array>
#include <cstdint>

namespace pelicardia {
namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;

// One byte per row from the top, the most significant bit leftmost.
constexpr std::array<std::uint8_t, 256 * glyph_height> glyphs = {
#include "graphics/debug_font.inc"
};

// The unsigned character keeps codes from 128 up as indexes into the upper half of the table.
void draw_glyph(PixelSurface& surface, int x, int y, unsigned char character, Pixel color) {
    const std::uint8_t* rows = &glyphs[character * glyph_height];
    for (int row = 0; row < glyph_height; ++row) {
        Pixel* pixels = surface.row(y + row) + x;
        for (int column = 0; column < glyph_width; ++column) {
            if (rows[row] & (0x80 >> column)) {
                pixels[column] = color;
            }
        }
    }
}

} // namespace

void draw_debug_text(PixelSurface& surface, int x, int y, std::string_view text, Pixel color) {
    for (const char character : text) {
        // Checked anew for each character: on a surface 20 wide the limit for x is 12, so cells at
        // 0 and 8 are drawn and the one at 16 ends the text.
        if (x < 0 || y < 0 || x > surface.width() - glyph_width ||
            y > surface.height() - glyph_height) {
            return;
        }
        draw_glyph(surface, x, y, static_cast<unsigned char>(character), color);
        x += glyph_width;
    }
}

} // namespace pelicardia
