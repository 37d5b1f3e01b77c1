#include "screens/row_list.h"

#include "controls/appearance.h"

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
    ListControl::reload_skin();
    read_properties();
}

void RowList::draw_row(std::int32_t index, RenderSurface& surface, Point at, Point size,
                       bool /*selected*/, bool highlighted, const RowTexts& texts) const {
    const Appearance& look = row_appearance(index, highlighted);
    look.picture.draw(surface, at, size);
    Point box = {at.x + m_border_min.x + m_icon_width, at.y + m_border_min.y};
    Point box_size = {size.x - m_border_min.x - m_border_max.x - m_icon_width,
                      size.y - m_border_min.y - m_border_max.y};
    if (!texts.small.empty()) {
        m_small_font->draw_text(surface, m_small_color, texts.small,
                                {box.x + small_label_indent, box.y}, box_size, HAlignment::LEFT,
                                VAlignment::BOTTOM);
    }
    // Each part of the top line starts where the one before it ended.
    const auto draw_part = [&](const Font& font, std::u16string_view text) {
        font.draw_text(surface, look.color, text, box, box_size, HAlignment::LEFT, VAlignment::TOP);
        const std::int32_t width = font.measure_text(text).x;
        box.x += width;
        box_size.x -= width;
    };
    draw_part(*look.font, texts.caption);
    if (box_size.x < 1) {
        return;
    }
    draw_part(*m_bold_font, texts.bold);
    if (box_size.x > 0) {
        draw_part(*look.font, texts.normal);
    }
}

void RowList::read_properties() {
    m_border_min = get_point(u"BorderMin", {0, 0});
    m_border_max = get_point(u"BorderMax", {0, 0});
    m_small_font = get_font(u"Small", default_font());
    m_bold_font = get_font(u"Bold", default_font());
    m_small_color = get_color(u"Small", Color{0, 0, 0, 255});
    // Scaled like the borders and the pictures in it, or a doubled skin loses its icon column.
    m_icon_width = get_scaled_int(u"IconWidth", 0);
}

} // namespace pelicardia
