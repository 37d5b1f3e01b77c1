/*
 * Turns a skin description into the bytes of a binary skin file, in steps that Writer::write()
 * must run in order. Checking and sorting come first; they build SortedForm and SortedNode, which
 * point into the description and hold lists of indexes instead of copies. Texts are then appended
 * to m_bytes and their offsets kept in m_pool, where the records written after them look them up.
 * Offsets known only later are patched into space already reserved. The first fault stops the
 * work, empties m_bytes and is returned.
 */
#include "skin/format/skin_writer.h"

#include "platform/text.h"
#include "skin/format/skin_format.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <string_view>
#include <type_traits>

namespace pelicardia {

using namespace skin_format;

namespace {

std::string quoted(std::u16string_view text) {
    return "\"" + platform::utf16_to_utf8(text) + "\"";
}

// Indexes of items in ascending order of their names; among equal names, in the given order.
template <typename Item>
std::vector<std::size_t> order_by_name(const std::vector<Item>& items,
                                       const std::u16string& (*name_of)(const Item&)) {
    // The order is by UTF-16 code unit, so "Zoom" (Z is 0x5A) comes before "alpha" (a is 0x61).
    // For the names C, A, B the result is 1, 2, 0. Trees and property arrays are written in this
    // order, so a search that halves them must compare names the same way.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort must be stable: check_unique relies on it to tell the earlier of two equal names
    // from the later one.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return name_of(items[a]) < name_of(items[b]);
    });
    return order;
}

const std::u16string& node_name(const NodeItem& node) {
    return node.name;
}
const std::u16string& form_name(const FormItem& form) {
    return form.node.name;
}
const std::u16string& auto_control_name(const AutoControlItem& control) {
    return control.name;
}
template <typename Value>
const std::u16string& property_name(const PropertyItem<Value>& property) {
    return property.name;
}

// A node with its properties in file order, one list of indexes per type.
struct SortedNode {
    // Points into the description, which must outlive the Writer and stay unchanged while it runs.
    const NodeItem* item = nullptr;
    // The outer index is the numeric value of a PropertyType; the inner lists index the properties
    // of that type in item.
    std::array<std::vector<std::size_t>, property_type_count> order;
};

// A form with its controls in name order. Its automatic controls are not sorted here but read
// through item.
struct SortedForm {
    const FormItem* item = nullptr;
    SortedNode node;
    std::vector<SortedNode> controls;
};

bool fits_u16(std::int32_t value) {
    return value >= 0 && value <= std::numeric_limits<std::uint16_t>::max();
}
// Point properties are stored as 16-bit two's complement, so -1 passes here and is written as
// 0xFFFF, while fits_u16 refuses it.
bool fits_i16(std::int32_t value) {
    return value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max();
}

// Good for a single run: write() fills m_forms, m_kinds and m_pool and does not reset them, so
// each description needs a new Writer, as in write_skin.
class Writer {
public:
    Writer(const SkinDescription& skin, std::vector<std::uint8_t>& bytes)
        : m_skin(skin), m_bytes(bytes) {}

    std::optional<SkinWriteError> write() {
        // With several faults, this order decides which one is reported: header texts, then
        // pictures and fonts, then forms, then kinds.
        if (!check_header() || !check_resources() || !sort_all()) {
            return m_error;
        }
        // Drops whatever the caller's vector held. As the header takes up the start of the file,
        // no text or record can have offset 0, which leaves 0 free to mean "no record" in the
        // trees.
        m_bytes.assign(header_size, 0);
        write_header_texts();
        if (!pool_short_texts()) {
            return m_error;
        }
        // Records refer to node names with 32 bits, so these can lie behind the short texts. They
        // must still be pooled before any record is written, because write_node looks them up with
        // m_pool.at.
        pool_node_names();
        write_resources();
        patch_u32(form_root_offset, write_forms(m_forms));
        patch_u32(kind_root_offset, write_nodes(m_kinds));
        // Offsets are cut to 32 bits as they are written, so a larger file would hold wrapped
        // ones. One check at the end is enough, because fail() discards the bytes.
        if (m_bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
            fail(0, "the skin would be larger than 4 GiB");
        }
        return m_error;
    }

private:
    // Returns false so that a check can end in "return fail(...)" and its callers need only pass
    // the false on until write() returns m_error.
    bool fail(int line, std::string message) {
        m_error = SkinWriteError{line, std::move(message)};
        m_bytes.clear();
        return false;
    }

    // Texts are stored with a terminating NUL and no length, so a NUL inside one would end it
    // early for a reader.
    bool check_text(const std::u16string& text, int line, std::string_view what) {
        if (text.find(u'\0') != std::u16string::npos) {
            return fail(line, std::string(what) + " cannot hold a NUL character");
        }
        return true;
    }

    bool check_name(const std::u16string& name, int line, std::string_view what) {
        if (name.empty()) {
            return fail(line, std::string(what) + " needs a name");
        }
        return check_text(name, line, std::string(what) + " name");
    }

    bool check_header() {
        for (const TextItem* text : {&m_skin.text_a, &m_skin.text_b}) {
            if (!check_text(text->text, text->line, "a header text")) {
                return false;
            }
            // The length must stay below text_units so that at least one unit of the zeroed field
            // remains as the terminator.
            if (text->text.size() >= text_units) {
                return fail(text->line, "a header text holds at most 31 UTF-16 units");
            }
        }
        return true;
    }

    // A picture needs a name, while a font description may be empty. Equal texts are accepted in
    // both lists, since properties refer to them by position.
    bool check_resources() {
        for (const TextItem& picture : m_skin.pictures) {
            if (!check_name(picture.text, picture.line, "a picture")) {
                return false;
            }
        }
        for (const TextItem& font : m_skin.fonts) {
            if (!check_text(font.text, font.line, "a font description")) {
                return false;
            }
        }
        return true;
    }

    // Two items of one name: the later one is the fault.
    template <typename Item>
    bool check_unique(const std::vector<Item>& items, const std::vector<std::size_t>& order,
                      const std::u16string& (*name_of)(const Item&), int (*line_of)(const Item&),
                      std::string_view what) {
        // Sorting has put equal names side by side, so comparing neighbours finds every duplicate.
        // For the names B, A, B the order is 1, 0, 2: items 1 and 0 differ, then items 0 and 2
        // match, and item 2 is reported with the line of item 0.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const Item& first = items[order[i - 1]];
            const Item& second = items[order[i]];
            if (name_of(first) == name_of(second)) {
                return fail(line_of(second),
                            std::string(what) + " " + quoted(name_of(second)) +
                                " is already defined" +
                                (line_of(first) > 0 ? " at line " + std::to_string(line_of(first))
                                                    : std::string()));
            }
        }
        return true;
    }

    // Checks one typed list and leaves its sorted indexes in node.order, from which
    // intern_properties and write_array later take the order. Within the list, a bad name or value
    // is reported ahead of a repeated name.
    template <typename Value>
    bool sort_properties(const std::vector<PropertyItem<Value>>& items, PropertyType type,
                         SortedNode& node) {
        for (const PropertyItem<Value>& property : items) {
            if (!check_name(property.name, property.line, "a property") ||
                !check_value(property.value, type, property.line)) {
                return false;
            }
        }
        std::vector<std::size_t>& order = node.order[static_cast<std::size_t>(type)];
        order = order_by_name(items, &property_name<Value>);
        return check_unique(
            items, order, &property_name<Value>,
            +[](const PropertyItem<Value>& item) { return item.line; }, "the property");
    }

    // Integer and font properties share this overload because both hold an int32; only the type
    // tells them apart. An integer may have any value, but a font must be a position in the font
    // list: 0 to 2 when there are three.
    bool check_value(std::int32_t index, PropertyType type, int line) {
        if (type == PropertyType::font &&
            (index < 0 || static_cast<std::size_t>(index) >= m_skin.fonts.size())) {
            return fail(line, "font " + std::to_string(index) + " is not in the font list");
        }
        return true;
    }
    bool check_value(Point point, PropertyType, int line) {
        if (!fits_i16(point.x) || !fits_i16(point.y)) {
            return fail(line, "a point's coordinates lie between -32768 and 32767");
        }
        return true;
    }
    bool check_value(const std::u16string& text, PropertyType, int line) {
        return check_text(text, line, "a string");
    }
    bool check_value(const PictureValue& picture, PropertyType, int line) {
        if (picture.index < 0 ||
            static_cast<std::size_t>(picture.index) >= m_skin.pictures.size()) {
            return fail(line,
                        "picture " + std::to_string(picture.index) + " is not in the picture list");
        }
        // The list itself may be longer, but an entry has one byte for the index: 255 fits, while
        // 256 would be stored as 0.
        if (picture.index > std::numeric_limits<std::uint8_t>::max()) {
            return fail(line, "a picture reference reaches only the first 256 pictures");
        }
        // These coordinates are unsigned, unlike those of point properties: 40000 is accepted here
        // and refused there, and -1 the other way round.
        for (const Point point : picture.points) {
            if (!fits_u16(point.x) || !fits_u16(point.y)) {
                return fail(line, "a picture's points lie between 0 and 65535");
            }
        }
        if (picture.flag < 0 || picture.flag > std::numeric_limits<std::uint8_t>::max()) {
            return fail(line, "a picture's flag lies between 0 and 255");
        }
        return true;
    }
    // Accepts every color; the overload is there so that sort_properties can handle colors like
    // the other types.
    bool check_value(Color, PropertyType, int) { return true; }

    // Stops at the first fault. Names must differ only within one list, so an integer and a string
    // property of the same node may share a name.
    bool sort_node(const NodeItem& item, std::string_view what, SortedNode& node) {
        node.item = &item;
        return check_name(item.name, item.line, what) &&
               sort_properties(item.integers, PropertyType::integer, node) &&
               sort_properties(item.points, PropertyType::point, node) &&
               sort_properties(item.strings, PropertyType::string, node) &&
               sort_properties(item.pictures, PropertyType::picture, node) &&
               sort_properties(item.colors, PropertyType::color, node) &&
               sort_properties(item.fonts, PropertyType::font, node);
    }

    // Duplicates are looked for before sort_node checks the names, so two unnamed nodes are
    // reported as a repeated name and a single one as lacking a name.
    bool sort_nodes(const std::vector<NodeItem>& items, std::string_view what,
                    std::vector<SortedNode>& sorted) {
        const std::vector<std::size_t> order = order_by_name(items, &node_name);
        if (!check_unique(
                items, order, &node_name, +[](const NodeItem& item) { return item.line; }, what)) {
            return false;
        }
        for (const std::size_t index : order) {
            sorted.emplace_back();
            if (!sort_node(items[index], what, sorted.back())) {
                return false;
            }
        }
        return true;
    }

    // A form builds its automatic controls under their names, which must differ.
    bool check_auto_controls(const std::vector<AutoControlItem>& controls) {
        for (const AutoControlItem& control : controls) {
            if (!check_name(control.name, control.line, "an automatic control") ||
                !check_name(control.class_name, control.line, "an automatic control's class")) {
                return false;
            }
        }
        // This order serves the check alone; write_form stores the automatic controls as the
        // description lists them.
        return check_unique(
            controls, order_by_name(controls, &auto_control_name), &auto_control_name,
            +[](const AutoControlItem& item) { return item.line; }, "the automatic control");
    }

    bool sort_form(const FormItem& item, SortedForm& form) {
        form.item = &item;
        return check_auto_controls(item.auto_controls) &&
               sort_node(item.node, "the form", form.node) &&
               sort_nodes(item.controls, "the control", form.controls);
    }

    bool sort_all() {
        const std::vector<std::size_t> order = order_by_name(m_skin.forms, &form_name);
        if (!check_unique(
                m_skin.forms, order, &form_name,
                +[](const FormItem& item) { return item.node.line; }, "the form")) {
            return false;
        }
        for (const std::size_t index : order) {
            m_forms.emplace_back();
            if (!sort_form(m_skin.forms[index], m_forms.back())) {
                return false;
            }
        }
        return sort_nodes(m_skin.kinds, "the kind", m_kinds);
    }

    void write_header_texts() {
        for (std::size_t i = 0; i < magic.size(); ++i) {
            store_u16(&m_bytes[2 * i], magic[i]);
        }
        const auto put = [this](std::uint32_t offset, const std::u16string& text) {
            // No terminator is written: the header is already zero, and check_header has made sure
            // that the text leaves room for one.
            for (std::size_t i = 0; i < text.size(); ++i) {
                store_u16(&m_bytes[offset + 2 * i], text[i]);
            }
        };
        put(text_a_offset, m_skin.text_a.text);
        put(text_b_offset, m_skin.text_b.text);
    }

    // Writes the low byte first whatever the byte order of the machine, then a NUL unit: "A"
    // becomes 41 00 00 00. An empty text takes up just the terminator. The result is the offset of
    // the first unit.
    std::uint32_t append_text(std::u16string_view text) {
        const auto offset = static_cast<std::uint32_t>(m_bytes.size());
        for (const char16_t unit : text) {
            m_bytes.push_back(static_cast<std::uint8_t>(unit));
            m_bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        m_bytes.insert(m_bytes.end(), 2, 0);
        return offset;
    }

    // The 0 is a placeholder, replaced at once by the real offset when the text is new. A text
    // already in the pool adds no bytes, so a property name used by ten controls is stored once.
    std::uint32_t intern(const std::u16string& text) {
        const auto [place, added] = m_pool.try_emplace(text, 0);
        if (added) {
            place->second = append_text(text);
        }
        return place->second;
    }

    // The test looks at the end of the file so far, not at the offset of the text, so a text that
    // starts within reach but runs past it is refused as well. A text already pooled leaves the
    // size as it was at the last successful test.
    bool intern_short(const std::u16string& text, int line) {
        intern(text);
        if (m_bytes.size() > short_reach) {
            return fail(line, quoted(text) +
                                  " would lie beyond the first 64 KiB of the file, where "
                                  "entries cannot refer to it: the skin holds too many distinct "
                                  "property names and strings");
        }
        return true;
    }

    // In file order, so that the bytes do not depend on the order of the description.
    template <typename Value>
    bool intern_properties(const std::vector<PropertyItem<Value>>& items, PropertyType type,
                           const SortedNode& node) {
        for (const std::size_t index : node.order[static_cast<std::size_t>(type)]) {
            const PropertyItem<Value>& item = items[index];
            if (!intern_short(item.name, item.line)) {
                return false;
            }
            // Only string properties have a text as their value; the other types keep the whole
            // value inside the entry.
            if constexpr (std::is_same_v<Value, std::u16string>) {
                if (!intern_short(item.value, item.line)) {
                    return false;
                }
            }
        }
        return true;
    }

    bool intern_node_shorts(const SortedNode& node) {
        const NodeItem& item = *node.item;
        return intern_properties(item.integers, PropertyType::integer, node) &&
               intern_properties(item.points, PropertyType::point, node) &&
               intern_properties(item.strings, PropertyType::string, node) &&
               intern_properties(item.pictures, PropertyType::picture, node) &&
               intern_properties(item.colors, PropertyType::color, node) &&
               intern_properties(item.fonts, PropertyType::font, node);
    }

    // Every text that an entry refers to with 16 bits, before anything else.
    bool pool_short_texts() {
        for (const SortedForm& form : m_forms) {
            if (!intern_node_shorts(form.node)) {
                return false;
            }
            // An automatic control refers to both its name and its class with 16 bits, so both
            // belong among the short texts.
            for (const AutoControlItem& control : form.item->auto_controls) {
                if (!intern_short(control.name, control.line) ||
                    !intern_short(control.class_name, control.line)) {
                    return false;
                }
            }
            for (const SortedNode& control : form.controls) {
                if (!intern_node_shorts(control)) {
                    return false;
                }
            }
        }
        return std::all_of(m_kinds.begin(), m_kinds.end(),
                           [this](const SortedNode& kind) { return intern_node_shorts(kind); });
    }

    // A node name that equals a short text shares its offset and adds nothing.
    void pool_node_names() {
        for (const SortedForm& form : m_forms) {
            intern(form.node.item->name);
            for (const SortedNode& control : form.controls) {
                intern(control.item->name);
            }
        }
        for (const SortedNode& kind : m_kinds) {
            intern(kind.item->name);
        }
    }

    // The header gets only the two counts and one start offset, so a reader must walk the texts
    // from NUL to NUL, pictures before fonts. Properties refer to a resource by its position, so
    // the given order has to be kept and equal texts repeated; hence append_text and not intern.
    void write_resources() {
        patch_u32(picture_count_offset, static_cast<std::uint32_t>(m_skin.pictures.size()));
        patch_u32(font_count_offset, static_cast<std::uint32_t>(m_skin.fonts.size()));
        patch_u32(resources_offset, static_cast<std::uint32_t>(m_bytes.size()));
        for (const std::vector<TextItem>* list : {&m_skin.pictures, &m_skin.fonts}) {
            for (const TextItem& resource : *list) {
                append_text(resource.text);
            }
        }
    }

    // Takes an offset and not a pointer because the value is often the result of a call that
    // appends, such as write_tree. The address is worked out only after that call, when m_bytes
    // may have moved.
    void patch_u32(std::size_t offset, std::uint32_t value) { store_u32(&m_bytes[offset], value); }

    // Returns an offset because a pointer would not survive the next growth of m_bytes. Bytes that
    // nobody fills in stay 0.
    std::uint32_t reserve(std::size_t size) {
        const auto offset = static_cast<std::uint32_t>(m_bytes.size());
        m_bytes.insert(m_bytes.end(), size, 0);
        return offset;
    }

    // Writes the entries of one type back to back, then stores in the record where they begin and
    // where they end, one past the last byte. Without properties the two offsets are equal.
    // Nothing else may be appended between the entries, or the range would no longer divide into
    // entries of equal size.
    template <typename Value, typename Fill>
    void write_array(std::uint32_t record, PropertyType type,
                     const std::vector<PropertyItem<Value>>& items, const SortedNode& node,
                     Fill fill) {
        const std::uint32_t begin = static_cast<std::uint32_t>(m_bytes.size());
        for (const std::size_t index : node.order[static_cast<std::size_t>(type)]) {
            const PropertyItem<Value>& item = items[index];
            const std::uint32_t entry = reserve(entry_size(type));
            // Cutting the offset to 16 bits loses nothing, as intern_short has kept every property
            // name within reach.
            store_u16(&m_bytes[entry], static_cast<std::uint16_t>(m_pool.at(item.name)));
            // The pointer is taken after reserve, which may move the buffer; fill must not append
            // to m_bytes while using it.
            fill(item.value, &m_bytes[entry]);
        }
        patch_u32(record + array_offset(type), begin);
        patch_u32(record + array_offset(type) + 4, static_cast<std::uint32_t>(m_bytes.size()));
    }

    // Each fill function gets an entry whose first two bytes already hold the name, so it writes
    // from byte 2 on. Bytes it skips, such as 2 and 3 of an integer, stay zero. The casts rely on
    // the ranges tested by check_value.
    void write_arrays(std::uint32_t record, const SortedNode& node) {
        const NodeItem& item = *node.item;
        write_array(record, PropertyType::integer, item.integers, node,
                    [](std::int32_t value, std::uint8_t* entry) {
                        store_u32(entry + 4, static_cast<std::uint32_t>(value));
                    });
        write_array(record, PropertyType::point, item.points, node,
                    [](Point value, std::uint8_t* entry) {
                        store_u16(entry + 2, static_cast<std::uint16_t>(value.x));
                        store_u16(entry + 4, static_cast<std::uint16_t>(value.y));
                    });
        write_array(record, PropertyType::string, item.strings, node,
                    [this](const std::u16string& value, std::uint8_t* entry) {
                        store_u16(entry + 2, static_cast<std::uint16_t>(m_pool.at(value)));
                    });
        write_array(
            record, PropertyType::picture, item.pictures, node,
            [](const PictureValue& value, std::uint8_t* entry) {
                // Each point takes four bytes, starting at byte 2. A fourth point has its x at 2 +
                // 4 * 3 = 14 and its y at 16, which ends just before the index at 18.
                for (std::size_t i = 0; i < value.points.size(); ++i) {
                    store_u16(entry + 2 + 4 * i, static_cast<std::uint16_t>(value.points[i].x));
                    store_u16(entry + 4 + 4 * i, static_cast<std::uint16_t>(value.points[i].y));
                }
                entry[18] = static_cast<std::uint8_t>(value.index);
                entry[19] = static_cast<std::uint8_t>(value.flag);
            });
        write_array(record, PropertyType::color, item.colors, node,
                    [](Color value, std::uint8_t* entry) {
                        entry[2] = value.red;
                        entry[3] = value.green;
                        entry[4] = value.blue;
                        entry[5] = value.alpha;
                    });
        write_array(record, PropertyType::font, item.fonts, node,
                    [](std::int32_t value, std::uint8_t* entry) {
                        store_u32(entry + 4, static_cast<std::uint32_t>(value));
                    });
    }

    // A node's record followed by its arrays.
    std::uint32_t write_node(const SortedNode& node, std::size_t record_size) {
        // The record is reserved first because the arrays are appended behind it and their offsets
        // patched into it. The caller chooses the size, as a form needs extra room for its
        // automatic controls.
        const std::uint32_t record = reserve(record_size);
        patch_u32(record + name_offset, m_pool.at(node.item->name));
        write_arrays(record, node);
        return record;
    }

    // The middle item becomes the root, each half a subtree: records in pre-order.
    template <typename Sorted, typename WriteOne>
    std::uint32_t write_tree(std::span<const Sorted> items, WriteOne write_one) {
        if (items.empty()) {
            return 0;
        }
        // Of five items, 2 becomes the root, with 1 on its left (whose left child is 0) and 4 on
        // its right (whose left child is 3). With an even count the left half has one item more.
        // The middle item is in neither half, so the recursion ends, at a depth that grows with
        // the logarithm of the count.
        const std::size_t middle = items.size() / 2;
        const std::uint32_t record = write_one(items[middle]);
        patch_u32(record + left_offset, write_tree(items.first(middle), write_one));
        patch_u32(record + right_offset, write_tree(items.subspan(middle + 1), write_one));
        return record;
    }

    // Used for the kinds and for the controls of each form, so every form has a control tree of
    // its own; an empty list gives 0.
    std::uint32_t write_nodes(std::span<const SortedNode> nodes) {
        return write_tree(nodes,
                          [this](const SortedNode& node) { return write_node(node, node_size); });
    }

    std::uint32_t write_form(const SortedForm& form) {
        const std::vector<AutoControlItem>& autos = form.item->auto_controls;
        // The slots for the automatic controls are part of the form's record, so its size varies
        // with their number: two of them add 2 * auto_size. The property arrays follow the record,
        // then the tree of controls.
        const std::uint32_t record = write_node(form.node, autos_offset + auto_size * autos.size());
        patch_u32(record + auto_count_offset, static_cast<std::uint32_t>(autos.size()));
        for (std::size_t i = 0; i < autos.size(); ++i) {
            // Taken after write_node has grown the buffer, and valid because nothing is appended
            // while the slots are filled.
            std::uint8_t* entry = &m_bytes[record + autos_offset + auto_size * i];
            store_u16(entry, static_cast<std::uint16_t>(m_pool.at(autos[i].name)));
            store_u16(entry + 2, static_cast<std::uint16_t>(m_pool.at(autos[i].class_name)));
        }
        patch_u32(record + control_root_offset, write_nodes(form.controls));
        return record;
    }

    std::uint32_t write_forms(std::span<const SortedForm> forms) {
        return write_tree(forms, [this](const SortedForm& form) { return write_form(form); });
    }

    const SkinDescription& m_skin;
    std::vector<std::uint8_t>& m_bytes;
    std::optional<SkinWriteError> m_error;
    std::vector<SortedForm> m_forms;
    std::vector<SortedNode> m_kinds;
    // Offset of each pooled text in m_bytes. It is complete before the first record is written, so
    // the lookups with at() find their text.
    std::map<std::u16string, std::uint32_t> m_pool;
};

} // namespace

std::optional<SkinWriteError> write_skin(const SkinDescription& skin,
                                         std::vector<std::uint8_t>& bytes) {
    return Writer(skin, bytes).write();
}

} // namespace pelicardia
