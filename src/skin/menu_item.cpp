/*
 * Holds menu items in the order they were added, each with an id, a text and a checked state, and
 * checks the index whenever an item is read.
 */
#include "skin/menu_item.h"

#include "runtime/fatal_error.h"

#include <cstddef>
#include <utility>

namespace pelicardia {

std::int32_t VBCollection::count() const {
    return static_cast<std::int32_t>(m_items.size());
}

const MenuItem& VBCollection::operator[](std::int32_t index) const {
    // Valid indexes run from 0 to count() - 1, so in an empty collection even 0 ends in
    // fatal_error.
    if (index < 0 || index >= count()) {
        fatal_error(u"VBCollection::operator[]", u"pos is invalid");
    }
    return m_items[static_cast<std::size_t>(index)];
}

void VBCollection::add(const MenuItem& item) {
    m_items.push_back(item);
}

void VBCollection::clear() {
    m_items.clear();
}

MenuItem::MenuItem(std::u16string id, std::u16string text, bool checked)
    : m_id(std::move(id)), m_text(std::move(text)), m_checked(checked) {}

} // namespace pelicardia
