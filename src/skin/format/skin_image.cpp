/*
 * Reads a binary skin file in place, by offsets into a borrowed span of bytes. Checker goes
 * through the header, the resource strings, the form tree with each form's controls, and the kind
 * tree, and reports the first fault as text. The lookups, walks and string readers after it test
 * no bounds: they count on structure_fault having come back empty. Lookup by name also needs trees
 * and property arrays sorted in the order that compare defines.
 */
#include "skin/format/skin_image.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace pelicardia {

using namespace skin_format;

namespace {

std::string at_offset(std::string_view what, std::uint64_t offset) {
    return std::string(what) + " at offset " + std::to_string(offset);
}

} // namespace

// Walks every record once, with a stack of its own so that deep trees cannot exhaust the
// program's, and checks every place the file refers to before anything reads there.
class SkinImage::Checker {
public:
    explicit Checker(const SkinImage& image) : m_image(image), m_size(image.m_bytes.size()) {
        // A string is terminated inside the file when a NUL unit of the same alignment lies at or
        // after its start; only the last one of each alignment matters.
        for (std::uint64_t offset = 0; offset + 1 < m_size; ++offset) {
            // With the last zero pairs at offsets 600 and 571, a string may start at an even
            // offset up to 600 or an odd one up to 571. Three zero bytes in a row count for both
            // alignments.
            if (image.m_bytes[offset] == 0 && image.m_bytes[offset + 1] == 0) {
                m_last_nul[offset % 2] = static_cast<std::int64_t>(offset);
            }
        }
    }

    // The header must pass first, because the counts and tree roots used below are read at fixed
    // offsets inside it. Each later step runs only while no fault has been found.
    std::string fault() {
        if (!m_image.header_is_valid()) {
            return "the header is not the header of a skin file";
        }
        std::string fault = check_resources();
        if (fault.empty()) {
            fault = check_tree(m_image.form_root(), Tree::forms);
        }
        if (fault.empty()) {
            fault = check_tree(m_image.kind_root(), Tree::kinds);
        }
        return fault;
    }

private:
    enum class Tree { forms, controls, kinds };

    // Compares count with the room left after offset instead of forming offset + count, which
    // could wrap. A zero count at the very end of the file fits.
    bool fits(std::uint64_t offset, std::uint64_t count) const {
        return offset <= m_size && count <= m_size - offset;
    }
    // Stepping by two from offset meets the last NUL of its alignment at the latest, so one
    // comparison replaces a scan. Where an alignment has no NUL, the initial -1 makes every offset
    // fail.
    bool is_string(std::uint64_t offset) const {
        return offset < m_size && static_cast<std::int64_t>(offset) <= m_last_nul[offset % 2];
    }

    std::string check_resources() const {
        const std::uint64_t count =
            std::uint64_t{m_image.picture_count()} + std::uint64_t{m_image.font_count()};
        // Each string takes at least its terminator.
        if (count > m_size / 2) {
            return "the header lists more pictures and fonts than the file can hold";
        }
        std::uint64_t offset = m_image.u32(resources_offset);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!is_string(offset)) {
                return at_offset("resource " + std::to_string(i) + " is not a string", offset);
            }
            while (m_image.unit(static_cast<std::uint32_t>(offset)) != 0) {
                offset += 2;
            }
            offset += 2;
        }
        return {};
    }

    // A record is checked before its links are read. The right child is pushed last and so checked
    // first, which decides the fault reported when there are several.
    std::string check_tree(NodeRecord root, Tree tree) {
        std::vector<NodeRecord> pending;
        if (root) {
            pending.push_back(root);
        }
        while (!pending.empty()) {
            const NodeRecord node = pending.back();
            pending.pop_back();
            // One set serves all the trees, so this ends a cycle and also refuses a control shared
            // by two forms or a record found in both the form and the kind tree.
            if (!m_visited.insert(node.offset).second) {
                return at_offset("a record is reached twice", node.offset);
            }
            std::string fault = check_node(node, tree);
            if (!fault.empty()) {
                return fault;
            }
            for (const NodeRecord child : {m_image.left(node), m_image.right(node)}) {
                if (child) {
                    pending.push_back(child);
                }
            }
        }
        return {};
    }

    std::string check_node(NodeRecord node, Tree tree) {
        // A form needs 68 bytes, which takes in its control root and automatic control count;
        // other records end at 60. This test precedes the rest because everything below reads
        // fields of the record.
        const std::uint32_t size = tree == Tree::forms ? autos_offset : node_size;
        if (!fits(node.offset, size)) {
            return at_offset("a record lies outside the file", node.offset);
        }
        if (!is_string(m_image.u32(node.offset + name_offset))) {
            return at_offset("the name of a record is not a string", node.offset);
        }
        for (std::size_t type = 0; type < property_type_count; ++type) {
            std::string fault = check_array(node, static_cast<PropertyType>(type));
            if (!fault.empty()) {
                return fault;
            }
        }
        if (tree != Tree::forms) {
            return {};
        }
        std::string fault = check_autos(node);
        if (fault.empty()) {
            fault = check_tree(m_image.control_root(node), Tree::controls);
        }
        return fault;
    }

    std::string check_autos(NodeRecord form) const {
        // Kept in 64 bits so that the product below cannot wrap: 0x40000000 entries of 4 bytes
        // would come to 0 in 32 bits and seem to fit.
        const std::uint64_t count = m_image.auto_control_count(form);
        if (!fits(std::uint64_t{form.offset} + autos_offset, count * auto_size)) {
            return at_offset("the automatic controls of a form lie outside the file", form.offset);
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* entry =
                m_image.at(static_cast<std::uint32_t>(form.offset + autos_offset + i * auto_size));
            if (!is_string(load_u16(entry)) || !is_string(load_u16(entry + 2))) {
                return at_offset("an automatic control's names are not strings", form.offset);
            }
        }
        return {};
    }

    std::string check_array(NodeRecord node, PropertyType type) const {
        const std::uint8_t* range = m_image.at(node.offset + array_offset(type));
        const std::uint32_t begin = load_u32(range);
        const std::uint32_t end = load_u32(range + 4);
        const std::uint32_t size = entry_size(type);
        // Testing end < begin first keeps end - begin from wrapping. The remainder test makes the
        // loop below land exactly on end: 20 bytes of 8-byte integer entries are refused, as 20 %
        // 8 is 4. An empty range passes if begin is not beyond the file's end.
        if (end < begin || !fits(begin, end - begin) || (end - begin) % size != 0) {
            return at_offset("a property array lies outside the file", node.offset);
        }
        for (std::uint32_t entry = begin; entry < end; entry += size) {
            if (!entry_is_sound(type, m_image.at(entry))) {
                return at_offset("a property entry is broken", entry);
            }
        }
        return {};
    }

    // The name and string offsets are strings, the indexes lie inside the resource list.
    bool entry_is_sound(PropertyType type, const std::uint8_t* entry) const {
        if (!is_string(load_u16(entry))) {
            return false;
        }
        switch (type) {
        case PropertyType::string:
            return is_string(load_u16(entry + 2));
        case PropertyType::picture:
            // The index byte follows the 2-byte name offset and 16 bytes of points.
            return entry[18] < m_image.picture_count();
        case PropertyType::font: {
            const std::int32_t index = load_i32(entry + 4);
            return index >= 0 && static_cast<std::uint32_t>(index) < m_image.font_count();
        }
        case PropertyType::integer:
        case PropertyType::point:
        case PropertyType::color:
            return true;
        }
        return false;
    }

    const SkinImage& m_image;
    std::uint64_t m_size;
    std::array<std::int64_t, 2> m_last_nul{-1, -1};
    std::unordered_set<std::uint32_t> m_visited;
};

// Keeps only a view: the caller's bytes must outlive the image, and changing them after a check
// voids its result.
SkinImage::SkinImage(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

// The first loop finds the terminator, the second requires zeros from there to the end of the
// field. It reads up to 64 bytes with no bounds test, so the caller must have checked the size.
bool SkinImage::text_field_is_valid(std::uint32_t offset) const {
    std::uint32_t index = 0;
    while (index < text_units && unit(offset + 2 * index) != 0) {
        ++index;
    }
    if (index == text_units) {
        return false;
    }
    for (; index < text_units; ++index) {
        if (unit(offset + 2 * index) != 0) {
            return false;
        }
    }
    return true;
}

bool SkinImage::header_is_valid() const {
    // The size test must stay first, as it guards the field reads after it. The second text field
    // ends at 476 + 64 = 540, exactly the header size.
    if (m_bytes.size() < header_size || !text_field_is_valid(text_a_offset) ||
        !text_field_is_valid(text_b_offset)) {
        return false;
    }
    for (std::uint32_t i = 0; i < magic.size(); ++i) {
        if (unit(2 * i) != magic[i]) {
            return false;
        }
    }
    return true;
}

std::string SkinImage::structure_fault() const {
    return Checker(*this).fault();
}

std::u16string SkinImage::text_a() const {
    return string_at(text_a_offset);
}

std::u16string SkinImage::text_b() const {
    return string_at(text_b_offset);
}

std::vector<std::u16string> SkinImage::resources() const {
    std::vector<std::u16string> strings;
    std::uint32_t offset = u32(resources_offset);
    const std::uint64_t count = std::uint64_t{picture_count()} + font_count();
    for (std::uint64_t i = 0; i < count; ++i) {
        strings.push_back(string_at(offset));
        // Steps over the text and its NUL: a 3-unit string at 600 puts the next one at 608.
        offset += static_cast<std::uint32_t>(2 * (strings.back().size() + 1));
    }
    return strings;
}

std::u16string SkinImage::name(NodeRecord node) const {
    return string_at(u32(node.offset + name_offset));
}

bool SkinImage::name_starts_with(NodeRecord node, std::u16string_view prefix) const {
    const std::uint32_t name = u32(node.offset + name_offset);
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char16_t stored = unit(name + static_cast<std::uint32_t>(2 * i));
        // Without the test for 0, a prefix that itself contains a NUL could match the terminator
        // and read on past the name.
        if (stored == 0 || stored != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Each step drops one subtree, so lower names must lie on the left and higher ones on the right.
// An absent name or an empty tree gives the record that is none.
NodeRecord SkinImage::search_tree(NodeRecord root, std::u16string_view name) const {
    NodeRecord node = root;
    while (node) {
        const int order = compare(u32(node.offset + name_offset), name);
        if (order == 0) {
            return node;
        }
        // The wanted name is lower than the node's when the node's compares above it.
        node = order > 0 ? left(node) : right(node);
    }
    return {};
}

std::vector<NodeRecord> SkinImage::pre_order(NodeRecord root) const {
    std::vector<NodeRecord> order;
    std::vector<NodeRecord> pending;
    if (root) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        const NodeRecord node = pending.back();
        pending.pop_back();
        order.push_back(node);
        // The right child is pushed first so that the left one comes off before it: a root M with
        // children C and T gives M, C, T.
        if (const NodeRecord child = right(node)) {
            pending.push_back(child);
        }
        if (const NodeRecord child = left(node)) {
            pending.push_back(child);
        }
    }
    return order;
}

std::vector<NodeRecord> SkinImage::in_order(NodeRecord root) const {
    std::vector<NodeRecord> order;
    std::vector<NodeRecord> pending;
    NodeRecord node = root;
    // The pending records are ancestors whose left side is being walked. The loop needs both
    // tests: node is none after a record without a right child, and pending is empty when the
    // root's right subtree begins.
    while (node || !pending.empty()) {
        for (; node; node = left(node)) {
            pending.push_back(node);
        }
        node = pending.back();
        pending.pop_back();
        order.push_back(node);
        node = right(node);
    }
    return order;
}

std::uint32_t SkinImage::entry_count(NodeRecord node, PropertyType type) const {
    const std::uint32_t range = node.offset + array_offset(type);
    return (u32(range + 4) - u32(range)) / entry_size(type);
}

std::uint32_t SkinImage::entry_offset(NodeRecord node, PropertyType type,
                                      std::uint32_t index) const {
    return u32(node.offset + array_offset(type)) + index * entry_size(type);
}

// Halves the half-open range from low to high. With five entries and the name at index 3, middle
// goes 2, 4, 3. Of entries with equal names, the one the halving meets first is returned, not
// necessarily the lowest.
std::optional<std::uint32_t> SkinImage::find_index(NodeRecord node, PropertyType type,
                                                   std::u16string_view name) const {
    std::uint32_t low = 0;
    std::uint32_t high = entry_count(node, type);
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const int order = compare(load_u16(at(entry_offset(node, type, middle))), name);
        if (order == 0) {
            return middle;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

std::pair<std::u16string, std::u16string> SkinImage::auto_control_at(NodeRecord form,
                                                                     std::uint32_t index) const {
    const std::uint8_t* entry = at(form.offset + autos_offset + index * auto_size);
    return {string_at(load_u16(entry)), string_at(load_u16(entry + 2))};
}

std::u16string SkinImage::string_at(std::uint32_t offset) const {
    std::u16string text;
    for (char16_t next = unit(offset); next != 0; next = unit(offset)) {
        text += next;
        offset += 2;
    }
    return text;
}

int SkinImage::compare(std::uint32_t offset, std::u16string_view name) const {
    for (const char16_t wanted : name) {
        const char16_t stored = unit(offset);
        // A stored name that ends first is a prefix of the wanted one, and lower.
        if (stored == 0 || stored != wanted) {
            // Stored "ab" against wanted "abc" gets here with 0 and 'c' and gives -1. The <=
            // covers a NUL inside name: both units are then 0, and the stored name still counts as
            // lower.
            return stored <= wanted ? -1 : 1;
        }
        offset += 2;
    }
    // All of name has matched, so any unit left makes the stored name higher: "abc" against "ab"
    // gives 1.
    return unit(offset) == 0 ? 0 : 1;
}

} // namespace pelicardia
