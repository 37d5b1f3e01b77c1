#pragma once

#include "graphics/display/display.h"
#include "graphics/font.h"
#include "graphics/geometry.h"
#include "graphics/picture_ref.h"
#include "skin/format/skin_description.h"
#include "skin/format/skin_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia {

// One loaded skin file: its image in memory, the pictures and fonts it lists, and lookups
// answered from the image in place. Loaded, it does not change; only the lookup caches do.
//
// A skin is invalid when its file is shorter than a header, its header is not a skin header,
// anything it refers to lies outside the file (an offset, a record, a property array, a string
// without its terminator, a picture or font index past its list), or one of its pictures cannot
// be loaded. Every node lookup in an invalid skin is a fatal error.
class PropertiesImpl {
public:
    // No file: invalid.
    PropertiesImpl();
    // Reads the file at path (macros allowed) with one read, checks it and loads its pictures
    // from the folder "bin" beside it and makes its fonts. Scale 2 on screens of 192 dpi and more.
    PropertiesImpl(std::u16string path, const ScreenInfo& screen);

    PropertiesImpl(const PropertiesImpl&) = delete;
    PropertiesImpl& operator=(const PropertiesImpl&) = delete;

    const std::u16string& path() const { return m_path; }
    int scale() const { return m_scale; }

    // With a form name, the control of that form's variant for this screen; with an empty one,
    // the kind of that name; none for an empty kind name. A missing form, control or kind is a
    // fatal error.
    NodeRecord find_node(std::u16string_view form, std::u16string_view control) const;
    // The variant of the form chosen for the screen: among the forms whose names begin with
    // form and whose "Size" fits the screen, the one whose "DPI" (96 unless given, times the
    // scale) is closest to the screen's, then the widest, then the tallest, then the one visited
    // last. The search starts from a DPI of 0, which a variant must come closer to or equal.
    // None is a fatal error.
    NodeRecord find_form(std::u16string_view form) const;
    std::int32_t auto_control_count(std::u16string_view form) const;
    // Name and class name; an index out of range is a fatal error.
    std::pair<std::u16string, std::u16string> auto_control_at(std::u16string_view form,
                                                              std::int32_t index) const;

    // A node's properties as stored (not scaled), or none; a node of none has none.
    std::optional<std::int32_t> find_integer(NodeRecord node, std::u16string_view name) const;
    std::optional<Point> find_point(NodeRecord node, std::u16string_view name) const;
    std::optional<std::u16string> find_string(NodeRecord node, std::u16string_view name) const;
    std::optional<PictureValue> find_picture(NodeRecord node, std::u16string_view name) const;
    std::optional<Color> find_color(NodeRecord node, std::u16string_view name) const;
    // The index into the font list.
    std::optional<std::int32_t> find_font(NodeRecord node, std::u16string_view name) const;

    // Indexes that the lookups above give always lie inside the lists.
    const SharedRef<Picture>& picture_at(std::int32_t index) const;
    const FontHandle& font_at(std::int32_t index) const;

private:
    bool is_valid() const { return m_header != nullptr; }
    SkinImage image() const { return SkinImage(m_image); }
    template <typename Entry>
    auto lookup(NodeRecord node, std::u16string_view name) const
        -> std::optional<decltype(decode_entry(image(), std::declval<Entry>()))>;
    void check_image();
    void load_pictures_and_fonts();
    void forget_lookups() const;
    NodeRecord search_form(std::u16string_view form) const;
    NodeRecord search_kind(std::u16string_view kind) const;
    Point design_size(NodeRecord form) const;
    std::int64_t design_dpi(NodeRecord form) const;
    std::u16string list_forms(std::u16string_view form) const;

    [[noreturn]] void report_no_skin() const;
    [[noreturn]] void report_no_control(std::u16string_view form,
                                        std::u16string_view control) const;
    [[noreturn]] void report_no_kind(std::u16string_view kind) const;
    [[noreturn]] void report_no_form(std::u16string_view form) const;

    Point m_screen_size;
    int m_screen_dpi = 0;
    std::vector<std::uint8_t> m_image;
    const std::uint8_t* m_header = nullptr; // none while the skin is invalid
    std::vector<PictureRef> m_pictures;
    std::vector<FontHandle> m_fonts;
    mutable std::u16string m_last_form_name;
    mutable NodeRecord m_last_form;
    mutable std::u16string m_last_control_name;
    mutable NodeRecord m_last_control;
    mutable std::u16string m_last_kind_name;
    mutable NodeRecord m_last_kind;
    std::u16string m_path;
    int m_scale = 1;
};

} // namespace pelicardia
