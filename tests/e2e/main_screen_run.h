#pragma once

// Where the main screen's rows, letter bar, tabs and menu rows lie on the screen, from the
// compiled skin of the run's screen, for scripted runs of the main screen.

#include "scripted_run.h"

#include "graphics/geometry.h"

#include <cstdint>
#include <string_view>

namespace pelicardia::testing {

// Whether a rectangle of one shot shows the same pixels as the rectangle of that size at `at`
// in another.
inline bool same_pixels(const PixelSurface& a, const Rect& rect, const PixelSurface& b, Point at) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            if (a.row(y)[x] != b.row(at.y + y - rect.top)[at.x + x - rect.left]) {
                return false;
            }
        }
    }
    return true;
}

inline bool same_pixels(const PixelSurface& a, const PixelSurface& b, const Rect& rect) {
    return same_pixels(a, rect, b, {rect.left, rect.top});
}

class MainScreenRun : public ScriptedRun {
protected:
    Point tab(std::u16string_view button) const {
        return centre_of(u"MainForm", {u"panelMainBottom", button});
    }
    Point menu_button() const { return tab(u"btnMenu"); }
    Rect bottom_bar() const { return default_skin().rect(u"MainForm", {u"panelMainBottom"}); }
    Rect tab_rect(std::u16string_view button) const {
        return default_skin().rect(u"MainForm", {u"panelMainBottom", button});
    }
    Rect title() const { return default_skin().rect(u"MainForm", {u"panelAlphabet", u"Title"}); }

    Rect contact_list() const {
        return default_skin().rect(u"MainForm", {u"panelAlphabet", u"list"});
    }
    std::int32_t bar_width() const {
        return default_skin()
            .skin()
            .get_picture(u"AlphabetPanel", u"list", u"AlphaCell", {})
            .natural_size()
            .x;
    }
    std::int32_t row_height(std::u16string_view form, std::u16string_view list) const {
        return default_skin().skin().get_scaled_int(form, list, u"ItemHeight", 0);
    }
    // Row k of the contact list, up to the letter bar.
    Rect contact_row(int k) const {
        const Rect list = contact_list();
        const std::int32_t height = row_height(u"AlphabetPanel", u"list");
        return {list.left, list.top + k * height, list.right - bar_width(),
                list.top + (k + 1) * height};
    }
    Rect letter_bar() const {
        const Rect list = contact_list();
        return {list.right - bar_width(), list.top, list.right, list.bottom};
    }

    // The menu's rows rise from the bottom of its panel: row 0 is the lowest.
    Rect menu_row(int from_bottom) const {
        const Rect menu = default_skin().rect(u"MainForm", {u"panelMenu"});
        const std::int32_t height =
            default_skin().skin().get_scaled_int(u"", u"Menu", u"ItemHeight", 40);
        return {menu.left, menu.bottom - (from_bottom + 1) * height, menu.right,
                menu.bottom - from_bottom * height};
    }
    Point menu_item(int from_bottom) const { return SkinLayout::centre(menu_row(from_bottom)); }

    // The menu of the contacts tab from the bottom: Exit, Minimize, Language, Sort, NewContact.
    static constexpr int exit_item = 0;
    static constexpr int language_item = 2;
    static constexpr int sort_item = 3;

    // Opens the menu and picks one of its items, then one of the submenu that it opens (whose
    // rows also rise from the bottom).
    void choose(Script& script, int item, int sub_item) const {
        script.tap(menu_button()).wait(1.0).tap(menu_item(item)).wait(1.0);
        script.tap(menu_item(sub_item)).wait(1.0);
    }

    // Row k of the contact card's fields.
    Point card_field(int k) const {
        const Rect fields = default_skin().rect(u"ContactForm", {u"listFields"});
        const std::int32_t height = row_height(u"ContactForm", u"listFields");
        return {(fields.left + fields.right) / 2, fields.top + k * height + height / 2};
    }
    // Row k of the recent calls, at x.
    Point recent_row(int k, std::int32_t x) const {
        const Rect list = default_skin().rect(u"MainForm", {u"panelRecent", u"listStars"});
        const std::int32_t height = row_height(u"RecentPanel", u"listStars");
        return {x, list.top + k * height + height / 2};
    }
    std::int32_t icon_width() const {
        return default_skin().skin().get_scaled_int(u"RecentPanel", u"listStars", u"IconWidth", 0);
    }
};

} // namespace pelicardia::testing
