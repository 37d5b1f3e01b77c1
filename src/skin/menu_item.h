#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelicardia {

class MenuItem;

// The ordered sub-items of a menu item. An index outside it is a programming error. Every
// member is defined out of line, where MenuItem is complete.
class VBCollection {
public:
    std::int32_t count() const;
    const MenuItem& operator[](std::int32_t index) const;

    void add(const MenuItem& item);
    void clear();

private:
    std::vector<MenuItem> m_items;
};

// A tree of commands. An item with sub-items is a submenu, one without is a command that
// reports its id when chosen; a checked command is the choice in force. Copies are deep.
class MenuItem {
public:
    MenuItem(std::u16string id, std::u16string text, bool checked = false);

    // A copy of item with all its sub-items.
    void add_item(const MenuItem& item) { m_items.add(item); }
    void remove_all_items() { m_items.clear(); }

    const VBCollection& items() const { return m_items; }
    bool is_submenu() const { return m_items.count() > 0; }
    const std::u16string& id() const { return m_id; }
    const std::u16string& text() const { return m_text; }
    bool checked() const { return m_checked; }

private:
    VBCollection m_items;
    std::u16string m_id;
    std::u16string m_text;
    bool m_checked;
};

} // namespace pelicardia
