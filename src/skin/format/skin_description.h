#pragma once

#include "graphics/geometry.h"
#include "skin/format/skin_format.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelicardia {

class SkinImage;

// What a skin file holds, in the order an author wrote it; the writer sorts what the file keeps
// sorted. Each item keeps the source line it came from (0 when it came from no source), so that
// whatever the file cannot hold can be pointed at.
struct TextItem {
    std::u16string text;
    int line = 0;
};

struct PictureValue {
    std::int32_t index = 0;        // into the picture list
    std::array<Point, 4> points{}; // p0..p3 of a picture reference
    std::int32_t flag = 0;
};

template <typename Value>
struct PropertyItem {
    std::u16string name;
    Value value{};
    int line = 0;
};

// A form, a control or a kind with its properties, one list per type.
struct NodeItem {
    std::u16string name;
    int line = 0;
    std::vector<PropertyItem<std::int32_t>> integers;
    std::vector<PropertyItem<Point>> points;
    std::vector<PropertyItem<std::u16string>> strings;
    std::vector<PropertyItem<PictureValue>> pictures;
    std::vector<PropertyItem<Color>> colors;
    std::vector<PropertyItem<std::int32_t>> fonts; // indexes into the font list
};

struct AutoControlItem {
    std::u16string name;
    std::u16string class_name;
    int line = 0;
};

struct FormItem {
    NodeItem node;
    std::vector<AutoControlItem> auto_controls; // kept in this order
    std::vector<NodeItem> controls;
};

struct SkinDescription {
    TextItem text_a;
    TextItem text_b;
    std::vector<TextItem> pictures; // names below the skin's "bin" folder, without ".bmp"
    std::vector<TextItem> fonts;    // font descriptions: "size bold italic underline face"
    std::vector<FormItem> forms;
    std::vector<NodeItem> kinds;
};

// The value of an entry of a sound image.
std::int32_t decode_entry(const SkinImage& image, const skin_format::IntegerNode& entry);
Point decode_entry(const SkinImage& image, const skin_format::PointNode& entry);
std::u16string decode_entry(const SkinImage& image, const skin_format::StringNode& entry);
PictureValue decode_entry(const SkinImage& image, const skin_format::PictureNode& entry);
Color decode_entry(const SkinImage& image, const skin_format::ColorNode& entry);
std::int32_t decode_entry(const SkinImage& image, const skin_format::FontNode& entry);

// Everything a sound image holds (see SkinImage::structure_fault), nodes and properties in the
// order the file keeps them: by name, in a file that write_skin made.
SkinDescription read_description(const SkinImage& image);

} // namespace pelicardia
