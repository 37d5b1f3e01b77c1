#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class Font;

// The lines in which a box width pixels wide shows a text: a line ends at each of the text's
// line breaks and, where the next word would not fit, at the last place between words that
// Unicode's line breaking allows; a word wider than the box is cut between characters. Spaces
// at the end of a line are left out. At most max_lines lines (at least one); when the text goes
// on after them, the last ends in U+2026.
std::vector<std::u16string> wrap_text(const Font& font, std::u16string_view text,
                                      std::int32_t width, std::size_t max_lines);

} // namespace pelicardia
