#pragma once

#include "graphics/font_face.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pelicardia {

// One line shaped and put in visual order: runs of either direction ordered by the Unicode
// bidirectional algorithm, each run shaped with the face that has its characters.
struct ShapedLine {
    std::vector<PlacedGlyph> glyphs;
    std::int32_t width = 0;
    bool right_to_left = false; // the paragraph's direction, from its first strong character
};

ShapedLine shape_line(const FontFace& face, std::u16string_view line);

// The paragraph direction of a text: that of its first strong character, else left to right.
bool is_right_to_left(std::u16string_view text);

} // namespace pelicardia
