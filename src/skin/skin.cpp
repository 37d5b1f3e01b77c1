/*
 * Turns a property query into the value a control or form uses. A public getter first obtains a
 * record from PropertiesImpl, through find_node for a control or kind and find_form for a form,
 * then asks the typed find function for the property. The private helpers point_of, string_of and
 * picture_of hold the conversion for both sorts of record: scaling, translation, or turning a
 * stored index into a picture. Since load swaps the whole PropertiesImpl, a reference obtained
 * from properties() must not be kept across it.
 */
#include "skin/skin.h"

namespace pelicardia {

// Starts with an empty PropertiesImpl instead of a null pointer, so the getters can dereference
// m_properties without a test.
Skin::Skin(std::u16string language_folder)
    : m_properties(std::make_unique<PropertiesImpl>()), m_language(std::move(language_folder)) {}

// The new file is read completely before the old object is destroyed by the assignment. The
// language is left alone, so translations carry over to the new skin.
void Skin::load(std::u16string path, const ScreenInfo& screen) {
    // Pictures and fonts that controls still hold live on until the controls reload.
    m_properties = std::make_unique<PropertiesImpl>(std::move(path), screen);
    // Must come after the assignment: the forms read back through this object and have to find the
    // new file's values.
    if (m_reloader != nullptr) {
        m_reloader->reload_forms_using(*this);
    }
}

Point Skin::scaled(Point point) const {
    const int scale = m_properties->scale();
    return {point.x * scale, point.y * scale};
}

// Gives the number as stored, whatever the scale: a stored 5 is 5 at scale 2 as well.
std::int32_t Skin::get_int(std::u16string_view form, std::u16string_view control,
                           std::u16string_view name, std::int32_t fallback) const {
    return m_properties->find_integer(m_properties->find_node(form, control), name)
        .value_or(fallback);
}

std::int32_t Skin::get_scaled_int(std::u16string_view form, std::u16string_view control,
                                  std::u16string_view name, std::int32_t fallback) const {
    // The optional is kept, not collapsed with value_or, because the fallback must skip the
    // multiplication. At scale 2 a stored -3 gives -6, and 0x40000000 wraps to -2147483648.
    const std::optional<std::int32_t> value =
        m_properties->find_integer(m_properties->find_node(form, control), name);
    // Unsigned, so that a value too large to double wraps instead of overflowing.
    return value ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*value) *
                                             static_cast<std::uint32_t>(m_properties->scale()))
                 : fallback;
}

// Scales only a stored point: at scale 2 a stored (10, 4) becomes (20, 8), while a fallback of
// (10, 4) stays as it is.
Point Skin::point_of(NodeRecord node, std::u16string_view name, Point fallback) const {
    const std::optional<Point> value = m_properties->find_point(node, name);
    return value ? scaled(*value) : fallback;
}

Point Skin::get_point(std::u16string_view form, std::u16string_view control,
                      std::u16string_view name, Point fallback) const {
    return point_of(m_properties->find_node(form, control), name, fallback);
}

std::u16string Skin::string_of(NodeRecord node, std::u16string_view name,
                               std::u16string_view fallback) const {
    // A stored empty string still counts as present, so it goes through translate and does not
    // give way to the fallback.
    const std::optional<std::u16string> value = m_properties->find_string(node, name);
    return value ? translate(*value) : std::u16string(fallback);
}

std::u16string Skin::get_string(std::u16string_view form, std::u16string_view control,
                                std::u16string_view name, std::u16string_view fallback) const {
    return string_of(m_properties->find_node(form, control), name, fallback);
}

Color Skin::get_color(std::u16string_view form, std::u16string_view control,
                      std::u16string_view name, Color fallback) const {
    return m_properties->find_color(m_properties->find_node(form, control), name)
        .value_or(fallback);
}

PictureRef Skin::picture_of(NodeRecord node, std::u16string_view name,
                            const PictureRef& fallback) const {
    // The value carries an index into the picture list and four points. The index can go to
    // picture_at unchecked because it comes from the same PropertiesImpl.
    const std::optional<PictureValue> value = m_properties->find_picture(node, name);
    if (!value) {
        return fallback;
    }
    const auto& [p0, p1, p2, p3] = value->points;
    // The bitmap was loaded with the same scale, so all four points must be scaled to keep
    // matching it. Any nonzero flag becomes 1.
    return PictureRef(m_properties->picture_at(value->index), scaled(p0), scaled(p1), scaled(p2),
                      scaled(p3), value->flag != 0 ? 1 : 0);
}

PictureRef Skin::get_picture(std::u16string_view form, std::u16string_view control,
                             std::u16string_view name, const PictureRef& fallback) const {
    return picture_of(m_properties->find_node(form, control), name, fallback);
}

FontHandle Skin::get_font(std::u16string_view form, std::u16string_view control,
                          std::u16string_view name, const FontHandle& fallback) const {
    // The property holds only an index into the font list. Nothing is scaled here, since the fonts
    // were already made with the skin's scale.
    const std::optional<std::int32_t> index =
        m_properties->find_font(m_properties->find_node(form, control), name);
    return index ? m_properties->font_at(*index) : fallback;
}

// The form getters go through find_form, so an empty form name is fatal here, whereas find_node
// takes it as a request for a kind.
std::u16string Skin::get_form_string(std::u16string_view form, std::u16string_view name,
                                     std::u16string_view fallback) const {
    return string_of(m_properties->find_form(form), name, fallback);
}

Point Skin::get_form_point(std::u16string_view form, std::u16string_view name,
                           Point fallback) const {
    return point_of(m_properties->find_form(form), name, fallback);
}

Color Skin::get_form_color(std::u16string_view form, std::u16string_view name,
                           Color fallback) const {
    return m_properties->find_color(m_properties->find_form(form), name).value_or(fallback);
}

PictureRef Skin::get_form_picture(std::u16string_view form, std::u16string_view name,
                                  const PictureRef& fallback) const {
    return picture_of(m_properties->find_form(form), name, fallback);
}

std::int32_t Skin::auto_control_count(std::u16string_view form) const {
    return m_properties->auto_control_count(form);
}

// Valid indexes run from 0 to auto_control_count(form) - 1 for the same form.
std::pair<std::u16string, std::u16string> Skin::auto_control_at(std::u16string_view form,
                                                                std::int32_t index) const {
    return m_properties->auto_control_at(form, index);
}

} // namespace pelicardia
