#pragma once

#include "controls/appearance.h"
#include "graphics/geometry.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "runtime/app_instance.h"
#include "skin/control.h"
#include "window/key_code.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class Container;

// The scrolling list that the program's lists derive from. It holds no items: a derived class
// says how many there are and draws one into a row surface when asked. The list owns the
// scrolling, a cache of rendered rows, the highlight and the selection, an optional letter bar
// along its right edge with a popup of the letter under the pointer, and the input: kinetic
// scrolling and taps on touch screens (and Up, Down and Enter from a desktop's keyboard), a
// cursor moved by Up and Down on keypad devices.
class ListControl : public Control {
public:
    // keypad: the device has keys only, so a cursor moves through the rows instead of a finger.
    ListControl(Container& container, std::u16string name, SkinMode mode,
                bool keypad = static_capability_is_smartphone());
    ~ListControl() override;

    void on_visibility_changed(bool visible) override;
    void animate(double seconds) override;
    bool is_moving() const override;
    void paint(RenderSurface& into, Point at) override;
    // Its whole rectangle, in which it paints everything, whenever it shows.
    void add_damage(Damage& damage, Rect now) override;
    // All of it while rows fill it: when it is not pulled past either end.
    Rect covered(Rect now) const override;
    void on_pointer_move(const PointerEvent& event) override;
    void on_pointer_down(const PointerEvent& event) override;
    void on_pointer_up(const PointerEvent& event) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void on_layout_changed(Point position, Point size) override;
    void reload_skin() override;

    // Hiding the list forgets the cursor keys held down.
    virtual void set_visible(bool visible);
    // The letter of a letter-bar cell; empty by default.
    virtual std::u16string cell_text(std::int32_t cell) const;
    // The first item of a letter; 0 by default.
    virtual std::int32_t find_cell(std::u16string_view text) const;
    // Draws item index into surface at at, size (list width, its item_height). Never called for
    // an index outside 0 .. item_count() - 1.
    virtual void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                             bool selected, bool highlighted) = 0;
    virtual std::int32_t item_count() const = 0;
    // The letters of the bar, of which it shows as many as fit; by default as many cells as
    // fit under the bar's cap; 0 without a letter bar.
    virtual std::int32_t cell_count() const;

    // -1 for none. Raises on_selection_changed when the selection changes.
    void set_selection(std::int32_t index);
    // Puts the keypad cursor on the item at once; nothing on touch devices.
    void set_cursor(std::int32_t index);
    // Shows the list from its first row, at rest, with no key held.
    void scroll_to_top();
    // Shows the list from that many pixels down, at rest, with no key held.
    void set_scroll(double scroll);
    // A hidden letter bar takes no room and no touches; the rows reach the list's right edge.
    void set_letter_bar_hidden(bool hidden);
    bool letter_bar_hidden() const { return m_bar_hidden; }
    // Rows of their own heights, one for each item from the first. The items after them, and
    // all items of a list that gives none, are the skin's item height tall, so that the row
    // arithmetic of such lists stays a multiplication. Derived classes give the heights again
    // when their items, their texts or the list's width change.
    void set_item_heights(const std::vector<std::int32_t>& heights);
    // Where the row of an item starts, from the top of the content; rows before the first item
    // count as the skin's item height.
    std::int32_t item_top(std::int32_t index) const;
    std::int32_t item_height(std::int32_t index) const;
    // The item whose row holds content y, which may lie outside the items.
    std::int32_t item_at(double y) const;
    std::int32_t content_height() const { return item_top(item_count()); }
    bool is_item(std::int32_t index) const { return 0 <= index && index < item_count(); }
    // Renders the letter bar and the keypad cursor again; derived classes call it when their
    // data changes.
    void render_decor();
    void invalidate_rows();
    void invalidate_row(std::int32_t index);
    // Renders again the rows in the cache whose item shows says it shows.
    void invalidate_rows_showing(const std::function<bool(std::int32_t index)>& shows);

    std::int32_t get_item_height() const { return m_item_height; }
    double get_scroll() const { return m_scroll; }
    std::int32_t selection() const { return m_selection; }
    std::int32_t highlight() const { return m_highlight; }
    double velocity() const { return m_velocity; }
    double cursor_position() const { return m_cursor_pos; }
    // The cells the letter bar draws: one per letter while they fit, else as many as fit.
    std::int32_t shown_cells() const;
    // The letter a drawn cell shows and stands for.
    std::u16string shown_letter(std::int32_t cell) const;
    // The rows of a drawn cell, from the top of the list.
    std::int32_t cell_top(std::int32_t cell) const;
    // Rows of derived lists end where the letter bar begins.
    std::int32_t bar_width() const { return m_bar_surface.size().x; }
    bool keypad() const { return m_keypad; }

protected:
    // The background look of a row: the highlight look only on touch devices, otherwise the
    // normal look of even rows or the odd look.
    const Appearance& row_appearance(std::int32_t index, bool highlighted) const;

private:
    struct CachedRow {
        std::unique_ptr<RenderSurface> surface = std::make_unique<RenderSurface>();
        bool dirty = true;
    };

    void read_properties();
    void update_row_cache();
    void move_cache_window(std::int32_t first);
    std::int32_t letter_of_cell(std::int32_t cell) const;
    // The drawn cell under y (relative to the list top), or -1 when the bar has no cells.
    std::int32_t cell_at(std::int32_t y) const;
    std::u16string cell_text_at(std::int32_t y) const;
    void follow_bar(std::int32_t y);
    // The row the keypad cursor is on or on its way to, whose height it takes.
    std::int32_t cursor_row() const;
    void fit_cursor();
    void render_cursor();
    // How far down the list the cursor's top stands once the view has followed it.
    double follow_line() const;
    void render_bar();
    void render_prompt(std::int32_t y);
    bool on_letter_bar(std::int32_t x) const;
    std::int32_t max_scroll() const { return content_height() - size().y; }
    // Rows enough to cover the list from the first shown, with room for one more.
    std::int32_t rows_to_cache(std::int32_t first) const;
    // Rows kept beyond those shown, on the side the list last moved to: a list's height of them.
    std::int32_t rows_ahead() const;
    // The rows a frame renders at most, those shown first, before it stops rendering ahead.
    std::int32_t rows_ahead_per_frame() const;
    void add_sample(const PointerEvent& event);
    void flick();
    void clear_highlight();
    // A touch list on a desktop: Up and Down light the row above or below and bring it into
    // view, Enter activates the lit row.
    bool on_desktop_key(KeyCode key);
    void scroll_into_view(std::int32_t index);
    void animate_touch(double seconds);
    void spring_and_dead_zone(double seconds);
    void animate_keypad(double seconds);
    // The cursor's goal one row on, within the items.
    void step_cursor(std::int32_t direction);
    void move_cursor(double& step);
    void activate(std::int32_t source, std::int32_t index, Point point);

    bool m_keypad;
    Appearance m_alpha_cell;
    Appearance m_prompt;
    std::int32_t m_item_height = 20;
    std::vector<std::int32_t> m_tops; // of each measured row and the end of the last; or empty
    bool m_dragging = false;
    RenderSurface m_bar_surface;
    RenderSurface m_cursor_surface;
    RenderSurface m_prompt_surface;
    std::vector<CachedRow> m_rows;
    std::int32_t m_first_cached = 0;
    double m_cached_scroll = 0.0; // where the rows were last brought up to date
    std::int32_t m_ahead = 0;     // 1 towards later items, -1 towards earlier ones, 0 neither
    std::int32_t m_highlight = -1;
    std::int32_t m_cursor_target = -1;
    std::int32_t m_selection = -1;
    double m_cursor_pos = 0.0;
    double m_scroll = 0.0;
    double m_velocity = 0.0;           // positive moves the content up, towards later items
    std::int32_t m_held_direction = 0; // -1 Up held, 1 Down held, 0 neither
    double m_held_seconds = 0.0;
    std::int32_t m_held_steps = 0; // rows the held key has moved

    double m_press_time = 0.0; // running while a press may still become a tap
    Appearance m_item_normal;
    Appearance m_item_normal_odd;
    Appearance m_item_highlight;
    PictureRef m_cursor_picture;
    std::int32_t m_alpha_cell_border = 0;
    std::int32_t m_alpha_cell_vborder = 0;
    std::int32_t m_alpha_cell_height = 0; // 0: no letter bar
    std::deque<PointerEvent> m_samples;   // oldest first
    std::int32_t m_moved_x = 0;
    std::int32_t m_moved_y = 0;
    bool m_bar_active = false;
    bool m_bar_hidden = false;
};

} // namespace pelicardia
