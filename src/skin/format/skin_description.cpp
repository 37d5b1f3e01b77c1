/*
 * Copies a checked skin image into the plain lists of a SkinDescription, which afterwards needs
 * none of the image's bytes. read_description splits the resource list, then walks the form and
 * kind trees in order. Each record goes through read_node, which fills one list per property type
 * with values from the decode_entry overload for that entry. Line numbers are set to 0, as nothing
 * here comes from a source text.
 */
#include "skin/format/skin_description.h"

#include "skin/format/skin_image.h"

namespace pelicardia {

using namespace skin_format;

std::int32_t decode_entry(const SkinImage&, const IntegerNode& entry) {
    return load_i32(entry.value.data());
}

Point decode_entry(const SkinImage&, const PointNode& entry) {
    return {load_i16(entry.x.data()), load_i16(entry.y.data())};
}

std::u16string decode_entry(const SkinImage& image, const StringNode& entry) {
    return image.string_at(load_u16(entry.value.data()));
}

// Each point takes four bytes, so p2 has its x at byte 8 and its y at byte 10. Unlike PointNode's,
// these coordinates are unsigned: bytes FF FF give 65535 here and -1 there.
PictureValue decode_entry(const SkinImage&, const PictureNode& entry) {
    PictureValue value{entry.index, {}, entry.flag};
    for (std::size_t i = 0; i < value.points.size(); ++i) {
        value.points[i] = {load_u16(&entry.points[4 * i]), load_u16(&entry.points[4 * i + 2])};
    }
    return value;
}

Color decode_entry(const SkinImage&, const ColorNode& entry) {
    return {entry.rgba[0], entry.rgba[1], entry.rgba[2], entry.rgba[3]};
}

std::int32_t decode_entry(const SkinImage&, const FontNode& entry) {
    return load_i32(entry.index.data());
}

namespace {

// Entry alone selects the array, the stride and the decode_entry overload. Integers and fonts both
// decode to int32, so the compiler would not notice their lists being swapped.
template <typename Entry, typename Value>
void read_entries(const SkinImage& image, NodeRecord record,
                  std::vector<PropertyItem<Value>>& items) {
    const std::uint32_t count = image.entry_count(record, Entry::type);
    for (std::uint32_t index = 0; index < count; ++index) {
        const Entry entry = image.entry_at<Entry>(record, index);
        items.push_back(
            {image.string_at(load_u16(entry.name.data())), decode_entry(image, entry), 0});
    }
}

NodeItem read_node(const SkinImage& image, NodeRecord record) {
    NodeItem node;
    node.name = image.name(record);
    read_entries<IntegerNode>(image, record, node.integers);
    read_entries<PointNode>(image, record, node.points);
    read_entries<StringNode>(image, record, node.strings);
    read_entries<PictureNode>(image, record, node.pictures);
    read_entries<ColorNode>(image, record, node.colors);
    read_entries<FontNode>(image, record, node.fonts);
    return node;
}

FormItem read_form(const SkinImage& image, NodeRecord record) {
    FormItem form{read_node(image, record), {}, {}};
    for (std::uint32_t index = 0; index < image.auto_control_count(record); ++index) {
        auto [name, class_name] = image.auto_control_at(record, index);
        form.auto_controls.push_back({std::move(name), std::move(class_name), 0});
    }
    for (const NodeRecord control : image.in_order(image.control_root(record))) {
        form.controls.push_back(read_node(image, control));
    }
    return form;
}

} // namespace

SkinDescription read_description(const SkinImage& image) {
    SkinDescription skin;
    skin.text_a.text = image.text_a();
    skin.text_b.text = image.text_b();
    const std::vector<std::u16string> resources = image.resources();
    // Pictures come first in the shared list. With 3 pictures and 2 fonts, resources 3 and 4
    // become fonts 0 and 1, which is how font entries count them.
    for (std::size_t i = 0; i < resources.size(); ++i) {
        (i < image.picture_count() ? skin.pictures : skin.fonts).push_back({resources[i], 0});
    }
    for (const NodeRecord form : image.in_order(image.form_root())) {
        skin.forms.push_back(read_form(image, form));
    }
    for (const NodeRecord kind : image.in_order(image.kind_root())) {
        skin.kinds.push_back(read_node(image, kind));
    }
    return skin;
}

} // namespace pelicardia
