#pragma once

#include "graphics/font.h"
#include "graphics/geometry.h"
#include "graphics/picture_ref.h"

#include <optional>
#include <string_view>

namespace pelicardia {

class Control;

// One look of a control: its background picture and the font and colour of its text.
struct Appearance {
    PictureRef picture;
    FontHandle font = default_font();
    Color color{0, 0, 0, 255};
};

// The picture, font and colour properties named key of the control, each falling back to the
// same field of fallback.
Appearance read_appearance(const Control& control, std::u16string_view key,
                           const Appearance& fallback = Appearance());

// Whether the picture draws anything at all: a region of no width and no height does not.
bool is_empty_picture(const PictureRef& picture);

// Skins name alignments "LEFT", "CENTER", "RIGHT" and "TOP", "VCENTER", "BOTTOM", exactly and
// case-sensitively; any other name gives none.
std::optional<HAlignment> h_alignment_from_name(std::u16string_view name);
std::optional<VAlignment> v_alignment_from_name(std::u16string_view name);

} // namespace pelicardia
