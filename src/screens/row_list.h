#pragma once

#include "contacts/search_index.h"
#include "controls/list_control.h"
#include "graphics/font.h"
#include "graphics/geometry.h"
#include "runtime/app_instance.h"
#include "screens/avatar.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class Container;
class RenderSurface;

// The four texts of a row: a top line of caption, bold text and normal text, one after the
// other, and a small label on the row's lower edge. The marked parts of the texts are drawn in
// the accent colour. A bold text of several lines has its further lines below the top line, each
// starting where the bold text starts on it.
struct RowTexts {
    std::u16string_view caption = {};
    std::u16string_view bold = {};
    std::u16string_view normal = {};
    std::u16string_view small = {};
    std::vector<TextMark> caption_marks = {};
    std::vector<TextMark> bold_marks = {};
    std::vector<TextMark> normal_marks = {};
    std::vector<TextMark> small_marks = {};
    std::vector<std::u16string_view> further_bold = {};
};

// The list that the program's data lists are built on: rows with an avatar at the start, an
// icon column after it (the subclasses draw the icons), a top line and a small label. The
// subclasses choose the texts and the faces; the row list measures and draws them.
class RowList : public ListControl {
public:
    RowList(Container& form, std::u16string name, bool keypad = static_capability_is_smartphone());

    void reload_skin() override;

    // Width of the icon column after the avatar.
    std::int32_t icon_width() const { return m_icon_width; }
    // Where the icon column starts in a row: after the avatar, or at the row's left edge.
    std::int32_t icon_column() const {
        return m_avatars.size() > 0 ? m_border_min.x + m_avatars.column() : 0;
    }
    const AvatarLook& avatars() const { return m_avatars; }
    // The width of a row's text box: the list's width without the columns and the borders.
    std::int32_t text_box_width() const;
    // How much taller a row grows with each further line of bold text.
    std::int32_t bold_line_height() const { return m_bold_font->measure_text({}).y; }
    const Font& bold_font() const { return *m_bold_font; }

protected:
    // Draws the row's background for its state and its texts, each ending in an ellipsis where
    // the row's text box cuts it; the top line is drawn over the small label. Without a face
    // the avatar's place stays empty.
    void draw_row(std::int32_t index, RenderSurface& surface, Point at, Point size, bool selected,
                  bool highlighted, const RowTexts& texts, const AvatarFace* face = nullptr) const;

    // Draws the part of a row of size beyond width as the row's background drawn whole would
    // show it, for a row whose draw_row is width wide: each pixel of the background is drawn
    // once.
    void draw_background_beyond(std::int32_t index, RenderSurface& surface, Point at, Point size,
                                bool highlighted, std::int32_t width) const;

    Point border_min() const { return m_border_min; }
    Point border_max() const { return m_border_max; }
    const Font& small_font() const { return *m_small_font; }
    Color small_color() const { return m_small_color; }

private:
    struct Part {
        const Font* font;
        std::u16string_view text;
        Color color;
    };
    // Adds text to parts, its marked parts in the accent colour.
    void add_parts(std::vector<Part>& parts, const Font& font, Color color,
                   std::u16string_view text, const std::vector<TextMark>& marks) const;
    void draw_line(RenderSurface& surface, const std::vector<Part>& parts, Point box,
                   Point box_size, VAlignment align) const;
    void draw_further_bold(RenderSurface& surface, const Appearance& look, const RowTexts& texts,
                           Point box, Point box_size) const;
    std::int32_t text_box_start() const;
    void read_properties();

    Point m_border_min;
    Point m_border_max;
    FontHandle m_small_font;
    FontHandle m_bold_font;
    Color m_small_color;
    Color m_accent_color;
    std::int32_t m_icon_width = 0;
    AvatarLook m_avatars;
};

} // namespace pelicardia
