#pragma once

#include "graphics/geometry.h"

namespace pelicardia {

class RenderSurface;

// Fills [at, at + size) within into's clip; the alpha byte of color is ignored.
void fill_rect(RenderSurface& into, Point at, Point size, Color color);

// Replaces each pixel d of [at, at + size) within into's clip by
// (level & 4 ? d : 0) + (level & 2 ? d / 2 : 0) + (level & 1 ? d / 4 : 0) + color, halved and
// quartered per channel and summed without saturation. Level 1 with black darkens to a quarter.
void shade_rect(RenderSurface& into, Point at, Point size, Color color, int level);

} // namespace pelicardia
