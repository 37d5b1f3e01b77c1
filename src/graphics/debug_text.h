#pragma once

#include "graphics/geometry.h"

#include <string_view>

namespace pelicardia {

class PixelSurface;

// Diagnostics text in a fixed 8x16 font with code page 437 characters, ignoring any clip. Set
// glyph bits are written in color, the rest of each cell stays. The text ends at the first
// character whose cell does not lie wholly inside the surface.
void draw_debug_text(PixelSurface& surface, int x, int y, std::string_view text, Pixel color);

} // namespace pelicardia
