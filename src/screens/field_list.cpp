/*
 * Shows a contact's fields as rows and works out their texts, pictures and heights. field_texts()
 * gives the words of a row, value_lines() breaks a note into lines, and measure_rows() and
 * render_item() both build on these, so that a row's height and its drawing agree. Whatever
 * changes the contact, mode, size or skin has to measure the rows again. On a keypad, m_action
 * holds which picture of the cursor's row Enter acts on.
 */
#include "screens/field_list.h"

#include "contacts/contact.h"
#include "contacts/date_time.h"
#include "controls/appearance.h"
#include "graphics/picture.h"
#include "graphics/row_ops.h"
#include "graphics/text_wrap.h"
#include "skin/container.h"
#include "skin/skin.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace pelicardia {

namespace {

// The skin names of the list's pictures, in the order of FieldPicture.
constexpr std::array<std::u16string_view, field_picture_count> picture_names = {
    u"phone",  u"mobile",         u"postal",  u"e_mail",          u"url", u"other",
    u"delete", u"delete_pressed", u"confirm", u"confirm_pressed", u"sms", u"sms_pressed",
};

constexpr std::uint32_t icon_weight = 64;
// Between the SMS picture and the row's right end.
constexpr std::int32_t sms_margin = 3;
constexpr std::u16string_view caption_separator = u": ";
// The most lines a note's row shows, so that a long note leaves room for the other details.
constexpr std::int32_t note_lines = 8;

// A SIP address shares the phone picture. Kinds outside the table, such as notes and birthdays,
// get the "other" picture, which also makes field_texts() put a caption before the value.
FieldPicture picture_of_kind(std::u16string_view kind) {
    constexpr std::array<std::pair<std::u16string_view, FieldPicture>, 6> kinds = {{
        {field_kind::sip, FieldPicture::phone},
        {field_kind::url, FieldPicture::url},
        {field_kind::e_mail, FieldPicture::e_mail},
        {field_kind::postal, FieldPicture::postal},
        {field_kind::mobile, FieldPicture::mobile},
        {field_kind::phone, FieldPicture::phone},
    }};
    for (const auto& [name, picture] : kinds) {
        if (kind == name) {
            return picture;
        }
    }
    return FieldPicture::other;
}

bool is_date(const ContactField& field) {
    return field.kind == field_kind::birthday || field.kind == field_kind::anniversary;
}

} // namespace

// No contact is set yet, so there are no rows to measure here.
FieldList::FieldList(Container& form, std::u16string name) : RowList(form, std::move(name)) {
    load_pictures();
}

void FieldList::reload_skin() {
    RowList::reload_skin();
    load_pictures();
    // The heights rest on the skin's fonts and row height, so they are taken after the base class
    // has reloaded.
    measure_rows();
}

void FieldList::on_layout_changed(Point position, Point size) {
    RowList::on_layout_changed(position, size);
    measure_rows();
}

std::int32_t FieldList::item_count() const {
    if (!m_contact) {
        return 0;
    }
    return static_cast<std::int32_t>(m_contact->fields.size()) + (m_edit_mode ? 1 : 0);
}

bool FieldList::is_add_row(std::int32_t index) const {
    return m_contact && m_edit_mode && index == static_cast<std::int32_t>(m_contact->fields.size());
}

bool FieldList::on_key_down(KeyCode key) {
    // A cursor on no row or on the add row has no field to look up, so both are ruled out before
    // field() is called.
    if (keypad() && is_item(highlight()) && !is_add_row(highlight())) {
        const bool telephone = is_telephone(m_contact->field(highlight()));
        if (key == KeyCode::Right) {
            set_row_action(!m_edit_mode && telephone ? RowAction::sms : RowAction::own);
            return true;
        }
        if (key == KeyCode::Left) {
            set_row_action(m_edit_mode ? RowAction::delete_ : RowAction::own);
            return true;
        }
    }
    if (key == KeyCode::Up || key == KeyCode::Down) {
        // This comes before the base class moves the cursor, because set_row_action() redraws the
        // row that highlight() still names, the one being left.
        set_row_action(RowAction::own);
    }
    return RowList::on_key_down(key);
}

void FieldList::show_contact(const Contact* contact) {
    // The list keeps the pointer and reads the fields at every drawing, so the contact must
    // outlive its time here. It is set first because measuring already reads it.
    m_contact = contact;
    m_action = RowAction::own;
    measure_rows();
    invalidate_rows();
    render_decor();
    relayout();
    set_selection(-1);
}

void FieldList::set_edit_mode(bool edit_mode) {
    m_edit_mode = edit_mode;
    m_action = RowAction::own;
    measure_rows();
    invalidate_rows();
    // The add row comes or goes with the mode, so the number of rows changes as well.
    relayout();
}

// Kinds and labels are the program's own words, shown in the program's language.
FieldTexts FieldList::field_texts(std::int32_t index) const {
    const Skin& skin = container().skin();
    FieldTexts texts;
    // This has to come first, as the add row's index is one past the last field.
    if (is_add_row(index)) {
        texts.value = skin.translate(u"CardAddDetail");
        return texts;
    }
    const ContactField& field = m_contact->field(index);
    if (picture_of_kind(field.kind) == FieldPicture::other) {
        texts.caption = skin.translate(field.kind) + std::u16string(caption_separator);
    }
    texts.value =
        is_date(field) ? card_date_text(field.value, skin.language().locale()) : field.value;
    // Only a note's row has room for its line breaks; elsewhere they read as spaces.
    if (field.kind != field_kind::note) {
        std::replace(texts.value.begin(), texts.value.end(), u'\n', u' ');
    }
    texts.label = skin.translate(shown_label(field));
    return texts;
}

std::vector<std::u16string> FieldList::value_lines(std::int32_t index) const {
    const FieldTexts texts = field_texts(index);
    if (is_add_row(index) || m_contact->field(index).kind != field_kind::note) {
        return {texts.value};
    }
    const std::int32_t line = bold_line_height();
    // The first line is part of the normal row height and the rest of the list goes to further
    // lines. With a list 200 high, rows of 40 and lines of 20 this gives 1 + 160 / 20 = 9, which
    // is then cut to 8. A line height of zero would divide by zero, so it takes the maximum
    // instead.
    const std::int32_t room = line > 0 ? 1 + (size().y - get_item_height()) / line : note_lines;
    // The caption takes its width from every line, not just the first, since the text is wrapped
    // to a single width.
    const std::int32_t caption = row_appearance(index, false).font->measure_text(texts.caption).x;
    std::vector<std::u16string> lines =
        wrap_text(bold_font(), texts.value, text_box_width() - caption,
                  static_cast<std::size_t>(std::clamp(room, 1, note_lines)));
    // An empty note still needs one line: render_item() takes the front line and measure_rows()
    // subtracts one from the count.
    if (lines.empty()) {
        lines.emplace_back();
    }
    return lines;
}

void FieldList::measure_rows() {
    std::vector<std::int32_t> heights;
    // Only the fields are counted, so the add row gets no height of its own here.
    const std::int32_t count = m_contact ? static_cast<std::int32_t>(m_contact->fields.size()) : 0;
    for (std::int32_t index = 0; index < count; ++index) {
        const auto further = static_cast<std::int32_t>(value_lines(index).size()) - 1;
        // A note of three lines with rows of 40 and lines of 20 becomes 40 + 2 * 20 = 80 high; a
        // row of one line keeps the normal height.
        heights.push_back(get_item_height() + further * bold_line_height());
    }
    set_item_heights(heights);
}

void FieldList::render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                            bool selected, bool highlighted) {
    if (is_add_row(index)) {
        const FieldTexts shown = field_texts(index);
        // The add row has only its text, and returning here keeps it from getting a delete
        // picture.
        draw_row(index, surface, at, size, selected, highlighted, {{}, shown.value, {}, {}});
        return;
    }
    const ContactField& field = m_contact->field(index);
    FieldPicture icon = picture_of_kind(field.kind);
    const FieldTexts shown = field_texts(index);
    const std::vector<std::u16string> lines = value_lines(index);
    RowTexts texts{shown.caption, lines.front(), {}, shown.label};
    // The first line is already in texts, so only those after it are added.
    texts.further_bold.assign(lines.begin() + 1, lines.end());
    if (!m_edit_mode && is_telephone(field)) {
        const RenderSurface& sms =
            picture(picture_pressed(highlighted, RowAction::sms) ? FieldPicture::sms_pressed
                                                                 : FieldPicture::sms);
        // The texts end before the picture, the background does not.
        row_appearance(index, highlighted).picture.draw(surface, at, size);
        draw_row(index, surface, at, {size.x - sms_width(), size.y}, selected, highlighted, texts);
        // The picture is centered in height and keeps the margin on its right: one of 30 by 20 in
        // a row of 240 by 40 stands 207 from the left and 10 from the top.
        draw_picture(
            sms, surface,
            {at.x + size.x - sms.size().x - sms_margin, at.y + (size.y - sms.size().y) / 2});
    } else {
        draw_row(index, surface, at, size, selected, highlighted, texts);
    }
    if (m_edit_mode) {
        // In edit mode the delete picture takes the place of the kind's, in the same column.
        icon = picture_pressed(highlighted, RowAction::delete_) ? FieldPicture::delete_pressed
                                                                : FieldPicture::delete_;
    }
    // A taller row has its picture beside its first line.
    const RenderSurface& kind = picture(icon);
    // In a row 80 high with a normal height of 40 the band is 40, so a picture 20 high starts 10
    // below the top rather than 30.
    const std::int32_t band = std::min(size.y, get_item_height());
    draw_picture(
        kind, surface,
        {at.x + icon_width() / 2 - kind.size().x / 2, at.y + band / 2 - kind.size().y / 2});
}

void FieldList::load_pictures() {
    for (std::size_t i = 0; i < field_picture_count; ++i) {
        // Names and pictures meet by index alone, so a new FieldPicture needs its name at the same
        // place in picture_names.
        render_to(get_picture(picture_names[i], PictureRef()), m_pictures[i]);
    }
    invalidate_rows();
}

void FieldList::set_row_action(RowAction action) {
    if (action != m_action) {
        m_action = action;
        invalidate_row(highlight());
    }
}

bool FieldList::picture_pressed(bool highlighted, RowAction action) const {
    // Without a keypad the highlight alone presses both the SMS and the delete picture, as
    // m_action then plays no part.
    return highlighted && (!keypad() || m_action == action);
}

void FieldList::draw_picture(const RenderSurface& picture, RenderSurface& surface, Point at) {
    draw(picture, surface, at, KeyedBlendOp(icon_weight));
}

} // namespace pelicardia
