#pragma once

#include "graphics/geometry.h"

namespace pelicardia {

// The window's size at start for a screen of that size: the zoom asked when it fits the usable
// area, otherwise (and when none is asked, 0) the largest integer zoom that fits, or the largest
// scale below 1 that fits when not even zoom 1 does. Never smaller than one pixel.
Point initial_window_size(Point screen, int zoom, Point usable);

// Where the frame shows in a window of that size: as large as fits, its aspect kept, centred,
// with bars on the two sides that are left over.
Rect fit_frame(Point screen, Point window);

// The screen pixel under a window position, clamped to the screen: a position on a bar goes to
// the nearest edge of the frame.
Point window_to_screen(Point at, Point screen, Point window);

} // namespace pelicardia
