/*
 * Paints the rows of a list from skin properties: background and avatar first, then the small
 * label, then the top line and any further bold lines over it. draw_row drives this: add_parts
 * cuts each text at its marks into parts of one font and colour, and draw_line lays the parts end
 * to end until the text box is full. The borders, small and bold fonts, colours and icon width
 * used on the way are cached by read_properties, which runs at construction and again after each
 * skin reload, so painting looks none of them up.
 */
#include "screens/row_list.h"

#include "controls/appearance.h"
#include "graphics/text_layout.h"

#include <algorithm>
#include <string>

#include <utility>

namespace pelicardia {

namespace {

// The small label stands a little to the right of the top line.
constexpr std::int32_t small_label_indent = 2;

} // namespace

RowList::RowList(Container& form, std::u16string name, bool keypad)
    : ListControl(form, std::move(name), SkinMode::Form, keypad) {
    read_properties();
}

void RowList::reload_skin() {
    // The cached fonts, colours and measures belong to the old skin, so they are read again once
    // the base has reloaded.
    ListControl::reload_skin();
    read_properties();
}

void RowList::draw_row(std::int32_t index, RenderSurface& surface, Point at, Point size,
                       bool /*selected*/, bool highlighted, const RowTexts& texts,
                       const AvatarFace* face) const {
    const Appearance& look = row_appearance(index, highlighted);
    look.picture.draw(surface, at, size);
    if (face != nullptr) {
        // Centred vertically: an avatar of 40 in a row 60 high starts 10 below the row's top.
        m_avatars.draw(surface, {at.x + m_border_min.x, at.y + (size.y - m_avatars.size()) / 2},
                       *face);
    }
    // With a left border of 4, an avatar column of 40 and an icon column of 16 the text starts at
    // 60; a row 320 wide with a right border of 8 then leaves a box of 252.
    const std::int32_t start = text_box_start();
    Point box = {at.x + start, at.y + m_border_min.y};
    Point box_size = {size.x - start - m_border_max.x, size.y - m_border_min.y - m_border_max.y};
    const Point small_box = {box.x + small_label_indent, box.y};
    const Point small_size = {box_size.x - small_label_indent, box_size.y};
    if (!texts.small_marks.empty()) {
        std::vector<Part> small;
        add_parts(small, *m_small_font, m_small_color, texts.small, texts.small_marks);
        draw_line(surface, small, small_box, small_size, VAlignment::BOTTOM);
    } else if (!texts.small.empty()) {
        m_small_font->draw_text_end_ellipsis(surface, m_small_color, texts.small, small_box,
                                             small_size, HAlignment::LEFT, VAlignment::BOTTOM);
    }
    std::vector<Part> parts;
    add_parts(parts, *look.font, look.color, texts.caption, texts.caption_marks);
    add_parts(parts, *m_bold_font, look.color, texts.bold, texts.bold_marks);
    add_parts(parts, *look.font, look.color, texts.normal, texts.normal_marks);
    draw_line(surface, parts, box, box_size, VAlignment::TOP);
    draw_further_bold(surface, look, texts, box, box_size);
}

void RowList::draw_background_beyond(std::int32_t index, RenderSurface& surface, Point at,
                                     Point size, bool highlighted, std::int32_t width) const {
    // The picture is drawn at the row's full size and only clipped to the strip, so a stretched
    // background lines up with the part already drawn. For a row at 0 that is 300 wide, with width
    // 200, the strip runs from 200 to 300, cut further by the surface's own clip.
    const Rect& clip = surface.clip();
    const Point from = {std::max(at.x + width, clip.left), std::max(at.y, clip.top)};
    const Point to = {std::min(at.x + size.x, clip.right), std::min(at.y + size.y, clip.bottom)};
    if (from.x >= to.x || from.y >= to.y) {
        return;
    }
    const ClipScope beyond(surface, from, to - from);
    row_appearance(index, highlighted).picture.draw(surface, at, size);
}

std::int32_t RowList::text_box_width() const {
    return size().x - text_box_start() - m_border_max.x;
}

std::int32_t RowList::text_box_start() const {
    return m_border_min.x + m_avatars.column() + m_icon_width;
}

void RowList::draw_further_bold(RenderSurface& surface, const Appearance& look,
                                const RowTexts& texts, Point box, Point box_size) const {
    if (texts.further_bold.empty()) {
        return;
    }
    const bool right_to_left =
        is_right_to_left(std::u16string(texts.caption) + std::u16string(texts.bold));
    const std::int32_t indent = look.font->measure_text(texts.caption).x;
    const std::int32_t height = bold_line_height();
    const Point size = {box_size.x - indent, height};
    Point at = {right_to_left ? box.x : box.x + indent, box.y};
    for (const std::u16string_view line : texts.further_bold) {
        // Advanced before drawing, as the first further line belongs below the top line.
        at.y += height;
        m_bold_font->draw_text(surface, look.color, line, at, size,
                               right_to_left ? HAlignment::RIGHT : HAlignment::LEFT,
                               VAlignment::TOP);
    }
}

// The parts hold views of text and a pointer to font, so both must outlive them. Marks have to
// come in ascending order: one that overlaps an earlier mark or runs past the end is skipped. For
// a text of 10 with marks at 2 to 5 and 4 to 6, the second is dropped and the parts are 0 to 2, 2
// to 5 and 5 to 10.
void RowList::add_parts(std::vector<Part>& parts, const Font& font, Color color,
                        std::u16string_view text, const std::vector<TextMark>& marks) const {
    std::size_t at = 0;
    for (const TextMark& mark : marks) {
        if (mark.start < at || mark.start + mark.length > text.size()) {
            continue;
        }
        parts.push_back({&font, text.substr(at, mark.start - at), color});
        parts.push_back({&font, text.substr(mark.start, mark.length), m_accent_color});
        at = mark.start + mark.length;
    }
    parts.push_back({&font, text.substr(at), color});
}

// Each part of a line starts where the one before it ended, from the left or, for a
// right-to-left line, from the right. The part that reaches the end of the box ends in an
// ellipsis and the parts after it are left out.
void RowList::draw_line(RenderSurface& surface, const std::vector<Part>& parts, Point box,
                        Point box_size, VAlignment align) const {
    // The direction is judged on the joined text, so that all parts run the same way even when one
    // alone would read the other way.
    std::u16string line;
    for (const Part& part : parts) {
        line += part.text;
    }
    const bool right_to_left = is_right_to_left(line);
    std::int32_t remaining = box_size.x;
    for (const Part& part : parts) {
        if (remaining < 1) {
            return;
        }
        if (part.text.empty()) {
            continue;
        }
        const std::int32_t width = part.font->measure_text(part.text).x;
        // The box runs to the end of what is left, so that no glyph's overhang is cut.
        const Point size{remaining, box_size.y};
        const HAlignment h_align = right_to_left ? HAlignment::RIGHT : HAlignment::LEFT;
        if (width > remaining) {
            part.font->draw_text_end_ellipsis(surface, part.color, part.text, box, size, h_align,
                                              align);
            return;
        }
        part.font->draw_text(surface, part.color, part.text, box, size, h_align, align);
        remaining -= width;
        // Right-to-left parts keep the left edge, and the shrinking width moves their right edge.
        // After a part of 30 in a box of 100 at 10, the next box starts at 40 or, right-to-left,
        // stays at 10 and ends at 80.
        if (!right_to_left) {
            box.x += width;
        }
    }
}

void RowList::read_properties() {
    m_border_min = get_point(u"BorderMin", {0, 0});
    m_border_max = get_point(u"BorderMax", {0, 0});
    m_small_font = get_font(u"Small", default_font());
    m_bold_font = get_font(u"Bold", default_font());
    m_small_color = get_color(u"Small", Color{0, 0, 0, 255});
    // Without an accent colour the marks take the skin's ItemNormal colour, and opaque black if
    // that is missing too.
    m_accent_color = get_color(u"Accent", get_color(u"ItemNormal", Color{0, 0, 0, 255}));
    // Scaled like the borders and the pictures in it, or a doubled skin loses its icon column.
    m_icon_width = get_scaled_int(u"IconWidth", 0);
    m_avatars.read(*this);
}

} // namespace pelicardia
