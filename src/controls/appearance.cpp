/*
 * Reads a control's looks from its skin properties and turns alignment names into enumerators.
 * Both alignment functions share one lookup, which differs only in its table of names.
 */
#include "controls/appearance.h"

#include "skin/control.h"

#include <array>
#include <cstddef>

namespace pelicardia {

namespace {

// The index of the name becomes the enumerator's value, so each table must follow the order of its
// enum: "CENTER" at index 1 gives the HAlignment of value 1.
template <typename Value>
std::optional<Value> from_name(std::u16string_view name,
                               const std::array<std::u16string_view, 3>& names) {
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == name) {
            return static_cast<Value>(index);
        }
    }
    return std::nullopt;
}

} // namespace

Appearance read_appearance(const Control& control, std::u16string_view key,
                           const Appearance& fallback) {
    return {control.get_picture(key, fallback.picture), control.get_font(key, fallback.font),
            control.get_color(key, fallback.color)};
}

// Both sides must be zero: a picture of 0 by 5 does not count as empty.
bool is_empty_picture(const PictureRef& picture) {
    return picture.natural_size() == Point{0, 0};
}

std::optional<HAlignment> h_alignment_from_name(std::u16string_view name) {
    static constexpr std::array<std::u16string_view, 3> names = {u"LEFT", u"CENTER", u"RIGHT"};
    return from_name<HAlignment>(name, names);
}

std::optional<VAlignment> v_alignment_from_name(std::u16string_view name) {
    static constexpr std::array<std::u16string_view, 3> names = {u"TOP", u"VCENTER", u"BOTTOM"};
    return from_name<VAlignment>(name, names);
}

} // namespace pelicardia
