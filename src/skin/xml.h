#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {

// A counted reference to a node of an XML document: a copy keeps the whole document alive. An
// empty node means no node; every function below accepts one and then does nothing.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node);

    bool is_empty() const { return !m_node; }
    const std::shared_ptr<pugi::xml_document>& document() const { return m_document; }
    pugi::xml_node node() const { return m_node; }

private:
    std::shared_ptr<pugi::xml_document> m_document;
    pugi::xml_node m_node;
};

// Paths may hold the path macros ("%app_path%/favorites.xml").
XmlNode xml_new_document();
XmlNode xml_load(std::u16string_view path);
// Only a document can be saved. The file is replaced atomically.
bool xml_save(const XmlNode& document, std::u16string_view path);

// Appends an element as the last child of parent (a document or an element) and returns it.
XmlNode xml_append_element(const XmlNode& parent, std::u16string_view name);
void xml_set_attribute(const XmlNode& element, std::u16string_view name, std::u16string_view value);

// Children of every kind count: elements, text, comments, processing instructions.
XmlNode xml_find_child(const XmlNode& parent, std::u16string_view name);
int xml_child_count(const XmlNode& parent);
XmlNode xml_child_at(const XmlNode& parent, int index);
// True and the value when node has the attribute; value is left alone otherwise.
bool xml_get_attribute(const XmlNode& node, std::u16string_view name, std::u16string& value);

} // namespace pelicardia
