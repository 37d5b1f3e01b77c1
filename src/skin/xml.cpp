/*
 * Wraps pugixml for callers that work in UTF-16, converting names and values to UTF-8 on the way
 * in and back on the way out. Every XmlNode made here carries shared ownership of its document
 * beside the pugixml handle, which by itself does not keep the tree alive. Nodes reached from
 * another node are therefore built by same_document. Failure is reported by an empty node or by
 * false, and changes stay in memory until xml_save writes them.
 */
#include "skin/xml.h"

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/paths.h"

#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace pelicardia {

namespace {

// Comments and processing instructions are kept, so that they count as children as they would
// in any DOM.
constexpr unsigned parse_options =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration;

std::string utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

// The name a DOM gives the node: nodes without a name of their own have a fixed one.
std::u16string dom_name(pugi::xml_node node) {
    // Lets xml_find_child look for "#text" or "#comment" like any element name.
    switch (node.type()) {
    case pugi::node_pcdata:
        return u"#text";
    case pugi::node_cdata:
        return u"#cdata-section";
    case pugi::node_comment:
        return u"#comment";
    case pugi::node_document:
        return u"#document";
    default:
        return platform::utf8_to_utf16(node.name());
    }
}

// Shares the ownership held by relative, so the result stays usable after relative is gone. A null
// handle, such as a failed append, becomes an empty XmlNode that holds no document.
XmlNode same_document(const XmlNode& relative, pugi::xml_node node) {
    if (!node) {
        return {};
    }
    return XmlNode(relative.document(), node);
}

} // namespace

XmlNode::XmlNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
    : m_document(std::move(document)), m_node(node) {}

XmlNode xml_new_document() {
    auto document = std::make_shared<pugi::xml_document>();
    // The handle is taken before the pointer is moved from. Doing both inside the return
    // expression would depend on the order in which the arguments are evaluated.
    pugi::xml_node root = *document;
    return XmlNode(std::move(document), root);
}

XmlNode xml_load(std::u16string_view path) {
    const std::optional<std::string> bytes =
        platform::read_file(platform::resolve_path_case(expand_path(path)));
    if (!bytes) {
        return {};
    }
    auto document = std::make_shared<pugi::xml_document>();
    // load_buffer makes its own copy of the text, so bytes may go away when the function returns.
    // A document that fails to parse is dropped whole, and the caller cannot tell this from an
    // unreadable file.
    if (!document->load_buffer(bytes->data(), bytes->size(), parse_options)) {
        return {};
    }
    pugi::xml_node root = *document;
    return XmlNode(std::move(document), root);
}

bool xml_save(const XmlNode& document, std::u16string_view path) {
    // Only the document node is accepted: an element saves nothing and gives false, even though
    // its document could be reached.
    if (document.node().type() != pugi::node_document) {
        return false;
    }
    std::ostringstream text;
    // The text is built in memory first and handed over in one piece. With format_default pugixml
    // adds an XML declaration when the tree has none, as after xml_new_document.
    document.document()->save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    return platform::replace_file(platform::resolve_path_case(expand_path(path)), text.str());
}

XmlNode xml_append_element(const XmlNode& parent, std::u16string_view name) {
    // An empty node has the type node_null, so it is turned away here too, along with text and
    // comments.
    const pugi::xml_node_type type = parent.node().type();
    if (type != pugi::node_document && type != pugi::node_element) {
        return {};
    }
    return same_document(parent, parent.node().append_child(utf8(name).c_str()));
}

void xml_set_attribute(const XmlNode& element, std::u16string_view name,
                       std::u16string_view value) {
    pugi::xml_node node = element.node();
    if (node.type() != pugi::node_element) {
        return;
    }
    const std::string key = utf8(name);
    // Looks for an existing attribute first, because append_attribute would add a second one of
    // the same name.
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    if (!attribute) {
        attribute = node.append_attribute(key.c_str());
    }
    attribute.set_value(utf8(value).c_str());
}

// Returns the first direct child with that name. Deeper levels are not searched, and the
// comparison is case-sensitive.
XmlNode xml_find_child(const XmlNode& parent, std::u16string_view name) {
    for (pugi::xml_node child : parent.node().children()) {
        if (dom_name(child) == name) {
            return same_document(parent, child);
        }
    }
    return {};
}

// Counts every node that was kept, not just elements: a parent holding a comment and one element
// gives 2. Text made only of whitespace is dropped by parse_default, so indentation in a loaded
// file does not count.
int xml_child_count(const XmlNode& parent) {
    int count = 0;
    for ([[maybe_unused]] pugi::xml_node child : parent.node().children()) {
        ++count;
    }
    return count;
}

// Counts the same nodes as xml_child_count, from 0, and walks from the first child on each call. A
// negative index or one past the end matches no position and gives an empty node.
XmlNode xml_child_at(const XmlNode& parent, int index) {
    int position = 0;
    for (pugi::xml_node child : parent.node().children()) {
        if (position++ == index) {
            return same_document(parent, child);
        }
    }
    return {};
}

bool xml_get_attribute(const XmlNode& node, std::u16string_view name, std::u16string& value) {
    const pugi::xml_attribute attribute = node.node().attribute(utf8(name).c_str());
    // On false the caller's value is left as it was, so it can hold a default beforehand. An
    // attribute that is present but empty gives true and an empty string.
    if (!attribute) {
        return false;
    }
    value = platform::utf8_to_utf16(attribute.value());
    return true;
}

} // namespace pelicardia
