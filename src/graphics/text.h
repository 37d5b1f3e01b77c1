#pragma once

#include "graphics/geometry.h"
#include "graphics/row_ops.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class Font;
class PixelSurface;
class RenderSurface;

inline constexpr char16_t horizontal_ellipsis = u'\u2026';

// The character that starts at index, which then moves past it. A surrogate pair is one
// character; a surrogate without its partner reads as U+FFFD.
char32_t next_code_point(std::u16string_view text, std::size_t& index);

// Where each user-perceived character (grapheme cluster) starts, and the end of the text: a cut
// there never parts a mark from its letter, a conjunct, an emoji sequence or a surrogate pair.
std::vector<std::size_t> cluster_starts(std::u16string_view text);
// The same found by ICU's break iterator for any text, which cluster_starts asks only for texts
// whose characters the rules could join.
std::vector<std::size_t> cluster_starts_by_rules(std::u16string_view text);

// Brings drawn text back into a target: a pixel the text left as it was stays, any other
// becomes the drawn pixel with OPAQUE_BIT set, so that text is never keyed out or blended.
class TextMergeOp final : public RowOp {
public:
    void row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src,
             std::uint16_t row_index) const override;
    void scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row, std::int32_t fx,
                    std::int32_t step, std::uint16_t src_row_index) const override;
};

// The one surface all text is drawn in before it is merged into its target; empty until the
// first draw, made again at exactly the size of a box that does not fit in it.
RenderSurface& text_scratch();

// Copies the part drawn (relative to at) of the box [at, at + size) of target into
// text_scratch, which holds the box at its top left, and returns the scratch surface, or nullptr
// when no part of it lies on the target. Only the part of drawn that lies on the target is
// copied, and only that part comes back with merge_text_box: text drawn in a wide box touches
// few of its pixels.
PixelSurface* begin_text_box(RenderSurface& target, Point at, Point size, Rect drawn);
void merge_text_box(RenderSurface& target, Point at, Rect drawn);

// What the ellipsis operations draw in a box width pixels wide: the text itself while it fits,
// else the longest start of it that is narrower than width with U+2026 after it. Texts are cut
// only between grapheme clusters.
std::u16string end_ellipsis_text(const Font& font, std::u16string_view text, std::int32_t width);
// The text while it is narrower than width, else U+2026 and an end of the text, chosen
// reserving twice the ellipsis width.
std::u16string start_ellipsis_text(const Font& font, std::u16string_view text, std::int32_t width);

} // namespace pelicardia
