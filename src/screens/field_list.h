#pragma once

#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "screens/row_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelicardia {

class Container;
struct Contact;

// The list's pictures: one per field kind, then the delete, confirm and SMS pictures.
enum class FieldPicture : std::size_t {
    phone,
    mobile,
    postal,
    e_mail,
    url,
    other,
    delete_,
    delete_pressed,
    confirm,
    confirm_pressed,
    sms,
    sms_pressed,
};
inline constexpr std::size_t field_picture_count = 12;

// A row's texts in the program's language: the caption of a kind without a picture, the value
// (a date as the language writes it) and the label.
struct FieldTexts {
    std::u16string caption;
    std::u16string value;
    std::u16string label;
};

// What Enter does on the cursor's row of a keypad: the row's own action (call, open, edit),
// its SMS picture's or its delete picture's.
enum class RowAction { own, sms, delete_ };

// The details of the shown contact, one row per field in the contact's order: the kind's
// picture in the icon column (the delete picture in edit mode), the value in bold with its
// label below and, in view mode, an SMS picture at the right end of telephone rows. A note's
// row is as tall as its lines, wrapped to the row. In edit mode a last row offers to add a
// detail.
class FieldList : public RowList {
public:
    FieldList(Container& form, std::u16string name);

    void reload_skin() override;
    void on_layout_changed(Point position, Point size) override;
    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool selected, bool highlighted) override;
    std::int32_t item_count() const override;
    // On a keypad, Right picks the SMS picture of a telephone row in view mode and Left the
    // delete picture in edit mode; the other of the two, or a move to another row, goes back to
    // the row's own action.
    bool on_key_down(KeyCode key) override;

    // The list shows the contact's fields until the next call, with no row selected; null
    // shows none.
    void show_contact(const Contact* contact);
    void set_edit_mode(bool edit_mode);
    FieldTexts field_texts(std::int32_t index) const;
    // The row after the fields that adds a detail, in edit mode.
    bool is_add_row(std::int32_t index) const;
    // The lines in which the row shows its value: one, or those of a note, broken where the
    // note breaks them and wrapped to the row, as many as the list has room for and at most
    // eight, the last ending in an ellipsis when the note goes on.
    std::vector<std::u16string> value_lines(std::int32_t index) const;

    bool edit_mode() const { return m_edit_mode; }
    RowAction row_action() const { return m_action; }
    // Taps beyond the list width minus this send a message instead of calling.
    std::int32_t sms_width() const { return picture(FieldPicture::sms).size().x; }
    const RenderSurface& picture(FieldPicture which) const {
        return m_pictures[static_cast<std::size_t>(which)];
    }

private:
    void load_pictures();
    // Gives the list the height of each row, which a note's lines make taller.
    void measure_rows();
    static void draw_picture(const RenderSurface& picture, RenderSurface& surface, Point at);
    void set_row_action(RowAction action);
    // Touch screens press the pictures of the row under the finger; a keypad those of the
    // cursor's row whose action is picked.
    bool picture_pressed(bool highlighted, RowAction action) const;

    const Contact* m_contact = nullptr;
    bool m_edit_mode = false;
    RowAction m_action = RowAction::own;
    std::array<RenderSurface, field_picture_count> m_pictures;
};

} // namespace pelicardia
