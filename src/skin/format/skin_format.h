#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The layout of a binary skin file, shared by its reader and its writer. All values are
// little-endian, every offset counts bytes from the start of the file and every string is
// NUL-terminated UTF-16.
namespace pelicardia::skin_format {

inline constexpr std::array<char16_t, 4> magic{0x0421, 0x043A, 0x0438, 0x043D};

// The header.
inline constexpr std::uint32_t header_size = 540;
inline constexpr std::uint32_t text_a_offset = 8;
inline constexpr std::uint32_t form_root_offset = 72;
inline constexpr std::uint32_t kind_root_offset = 76;
inline constexpr std::uint32_t picture_count_offset = 80;
inline constexpr std::uint32_t font_count_offset = 84;
inline constexpr std::uint32_t resources_offset = 88;
inline constexpr std::uint32_t text_b_offset = 476;
// Each text field is 32 units: at most 31 of text, a NUL, and zeros after it.
inline constexpr std::uint32_t text_units = 32;

// A node record (form, control or kind); a form record continues with its control tree and
// its automatic controls.
inline constexpr std::uint32_t left_offset = 0;
inline constexpr std::uint32_t right_offset = 4;
inline constexpr std::uint32_t name_offset = 8;
inline constexpr std::uint32_t arrays_offset = 12; // six (begin, end) pairs, one per type
inline constexpr std::uint32_t node_size = 60;
inline constexpr std::uint32_t control_root_offset = 60;
inline constexpr std::uint32_t auto_count_offset = 64;
inline constexpr std::uint32_t autos_offset = 68;
inline constexpr std::uint32_t auto_size = 4; // u16 name offset, u16 class name offset

// Entries refer to their names and strings with 16 bits, so those lie in the first 64 KiB.
inline constexpr std::uint32_t short_reach = 0x10000;

// In the order of the arrays in a node record.
enum class PropertyType { integer, point, string, picture, color, font };
inline constexpr std::size_t property_type_count = 6;

inline constexpr std::uint32_t array_offset(PropertyType type) {
    return arrays_offset + 8 * static_cast<std::uint32_t>(type);
}

// The entries of the property arrays, as bytes laid out exactly as stored; each begins with the
// u16 offset of its name.
struct IntegerNode {
    static constexpr std::uint32_t Size = 8;
    static constexpr PropertyType type = PropertyType::integer;
    std::array<std::uint8_t, 2> name;
    std::array<std::uint8_t, 2> unused;
    std::array<std::uint8_t, 4> value; // signed
};
struct PointNode {
    static constexpr std::uint32_t Size = 6;
    static constexpr PropertyType type = PropertyType::point;
    std::array<std::uint8_t, 2> name;
    std::array<std::uint8_t, 2> x; // signed
    std::array<std::uint8_t, 2> y; // signed
};
struct ColorNode {
    static constexpr std::uint32_t Size = 6;
    static constexpr PropertyType type = PropertyType::color;
    std::array<std::uint8_t, 2> name;
    std::array<std::uint8_t, 4> rgba;
};
struct StringNode {
    static constexpr std::uint32_t Size = 4;
    static constexpr PropertyType type = PropertyType::string;
    std::array<std::uint8_t, 2> name;
    std::array<std::uint8_t, 2> value; // u16 offset of the string
};
struct PictureNode {
    static constexpr std::uint32_t Size = 20;
    static constexpr PropertyType type = PropertyType::picture;
    std::array<std::uint8_t, 2> name;
    std::array<std::uint8_t, 16> points; // p0..p3, unsigned 16-bit x, y each
    std::uint8_t index;
    std::uint8_t flag;
};
struct FontNode {
    static constexpr std::uint32_t Size = 8;
    static constexpr PropertyType type = PropertyType::font;
    std::array<std::uint8_t, 2> name;
    std::array<std::uint8_t, 2> unused;
    std::array<std::uint8_t, 4> index; // signed
};

static_assert(sizeof(IntegerNode) == IntegerNode::Size && sizeof(PointNode) == PointNode::Size &&
              sizeof(ColorNode) == ColorNode::Size && sizeof(StringNode) == StringNode::Size &&
              sizeof(PictureNode) == PictureNode::Size && sizeof(FontNode) == FontNode::Size);

inline constexpr std::array<std::uint32_t, property_type_count> entry_sizes{
    IntegerNode::Size, PointNode::Size, StringNode::Size,
    PictureNode::Size, ColorNode::Size, FontNode::Size};

inline constexpr std::uint32_t entry_size(PropertyType type) {
    return entry_sizes[static_cast<std::size_t>(type)];
}

inline constexpr std::uint16_t load_u16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
inline constexpr std::uint32_t load_u32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}
inline constexpr std::int16_t load_i16(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(load_u16(bytes));
}
inline constexpr std::int32_t load_i32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(load_u32(bytes));
}

inline constexpr void store_u16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}
inline constexpr void store_u32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace pelicardia::skin_format
