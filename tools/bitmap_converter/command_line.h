#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {

// bitmap_converter [--weight N] [--dither] INPUT.png OUTPUT.bmp
//
// Converts art with an alpha channel into the 16-bit BMP that a skin names, for controls that
// draw it with the keyed blend at weight N (default 64). The arguments come without the program
// name. Returns the exit code: 0 when the BMP was written, 1 when the PNG could not be read or
// the BMP not written (an old BMP then stays as it was), 2 for a wrong command line; every
// failure writes one line to errors.
int run_bitmap_converter(const std::vector<std::string>& arguments, std::ostream& errors);

} // namespace pelicardia
