#pragma once

#include "skin/format/skin_format.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia {

// A node record of a skin image, by its offset in the file; offset 0 is none.
struct NodeRecord {
    std::uint32_t offset = 0;

    explicit operator bool() const { return offset != 0; }
    friend bool operator==(NodeRecord, NodeRecord) = default;
};

// The bytes of a binary skin file, read in place: nothing is copied or parsed into objects.
// Everything but the two checks reads the image as it stands, so it may only be used on an image
// whose header is valid and whose structure has no fault.
class SkinImage {
public:
    explicit SkinImage(std::span<const std::uint8_t> bytes);

    // At least a header's size, both text fields holding a NUL followed only by zero units, and
    // the magic.
    bool header_is_valid() const;
    // Empty when every offset, record, property array, string and resource index lies where it
    // must, every tree is a tree and the header is valid; otherwise the first fault found.
    std::string structure_fault() const;

    std::u16string text_a() const;
    std::u16string text_b() const;
    NodeRecord form_root() const { return record_at(skin_format::form_root_offset); }
    NodeRecord kind_root() const { return record_at(skin_format::kind_root_offset); }
    std::uint32_t picture_count() const { return u32(skin_format::picture_count_offset); }
    std::uint32_t font_count() const { return u32(skin_format::font_count_offset); }
    // The picture names, then the font descriptions.
    std::vector<std::u16string> resources() const;

    NodeRecord left(NodeRecord node) const {
        return record_at(node.offset + skin_format::left_offset);
    }
    NodeRecord right(NodeRecord node) const {
        return record_at(node.offset + skin_format::right_offset);
    }
    NodeRecord control_root(NodeRecord form) const {
        return record_at(form.offset + skin_format::control_root_offset);
    }
    std::u16string name(NodeRecord node) const;
    bool name_starts_with(NodeRecord node, std::u16string_view prefix) const;

    // Names compare by code units; a name that is a prefix of another is lower.
    NodeRecord search_tree(NodeRecord root, std::u16string_view name) const;
    // Every record of the tree, each before its left and then its right subtree.
    std::vector<NodeRecord> pre_order(NodeRecord root) const;
    // Every record of the tree in ascending order of names, when it is a search tree.
    std::vector<NodeRecord> in_order(NodeRecord root) const;

    std::uint32_t entry_count(NodeRecord node, skin_format::PropertyType type) const;
    template <typename Entry>
    Entry entry_at(NodeRecord node, std::uint32_t index) const {
        Entry entry;
        std::memcpy(&entry, m_bytes.data() + entry_offset(node, Entry::type, index), Entry::Size);
        return entry;
    }
    // Binary search of the node's array of that entry's type.
    template <typename Entry>
    std::optional<Entry> find_entry(NodeRecord node, std::u16string_view name) const {
        const std::optional<std::uint32_t> index = find_index(node, Entry::type, name);
        if (!index) {
            return std::nullopt;
        }
        return entry_at<Entry>(node, *index);
    }

    std::uint32_t auto_control_count(NodeRecord form) const {
        return u32(form.offset + skin_format::auto_count_offset);
    }
    // Name and class name.
    std::pair<std::u16string, std::u16string> auto_control_at(NodeRecord form,
                                                              std::uint32_t index) const;

    // The string at offset, up to its NUL.
    std::u16string string_at(std::uint32_t offset) const;
    // Below, at or above zero as the string at offset compares with name.
    int compare(std::uint32_t offset, std::u16string_view name) const;

private:
    class Checker;

    std::uint32_t u32(std::uint32_t offset) const { return skin_format::load_u32(at(offset)); }
    char16_t unit(std::uint32_t offset) const { return skin_format::load_u16(at(offset)); }
    const std::uint8_t* at(std::uint32_t offset) const { return m_bytes.data() + offset; }
    NodeRecord record_at(std::uint32_t field) const { return NodeRecord{u32(field)}; }
    bool text_field_is_valid(std::uint32_t offset) const;
    std::uint32_t entry_offset(NodeRecord node, skin_format::PropertyType type,
                               std::uint32_t index) const;
    std::optional<std::uint32_t> find_index(NodeRecord node, skin_format::PropertyType type,
                                            std::u16string_view name) const;

    std::span<const std::uint8_t> m_bytes;
};

} // namespace pelicardia
