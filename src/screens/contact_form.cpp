/*
 * Shows one contact as a card, to view or to edit, and turns taps, keys and typed texts into calls
 * on the Document and its store. open_contact resets the form for an id, and refresh fetches the
 * entry, lays out the controls for the mode and copies the contact into m_shown, which the photo
 * button and the detail list read. Edits change the contact given by edited_contact: a stored one
 * is saved after each accepted text, a new one stays in m_new_contact until finish_new_contact. A
 * deletion takes two steps, with m_selected_field telling the confirm step whether a detail or the
 * whole contact is meant.
 */
#include "screens/contact_form.h"

#include "contacts/contact.h"
#include "contacts/services/vcard_mapping.h"
#include "controls/form_stack.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "skin/skin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <stop_token>
#include <utility>

namespace pelicardia {

namespace {

// The skin's translation key for a failed save. An empty key means the save worked, and callers
// test for just that.
std::u16string_view notice_of(SaveResult result) {
    switch (result) {
    case SaveResult::saved:
        return {};
    case SaveResult::conflict:
        return u"CardChangedElsewhere";
    case SaveResult::no_space:
        return u"CardNoSpace";
    case SaveResult::no_permission:
        return u"CardNoPermission";
    case SaveResult::read_only:
        return u"CardReadOnly";
    case SaveResult::failed:
        return u"CardNotSaved";
    case SaveResult::unreachable:
        return u"CardBookGone";
    }
    // A value outside the enumerators ends here and is reported as not saved.
    return u"CardNotSaved";
}

// A new contact without any of these is not worth a card.
bool worth_keeping(const Contact& contact) {
    // Spaces and tabs alone count as empty.
    const auto filled = [](std::u16string_view text) {
        return text.find_first_not_of(u" \t") != std::u16string_view::npos;
    };
    // A name, a company, a telephone number or an e-mail address is enough. A card with nothing
    // but, say, a postal address is not kept.
    return filled(contact.first_name) || filled(contact.last_name) || filled(contact.company) ||
           std::any_of(contact.fields.begin(), contact.fields.end(),
                       [&](const ContactField& field) {
                           return (is_telephone(field) || field.kind == field_kind::e_mail) &&
                                  filled(field.value);
                       });
}

// The name the question about deleting the contact names it by.
std::u16string whole_name(const Contact& contact) {
    std::u16string name = contact.first_name;
    // The space goes in only between two names, so a first name alone has none trailing. The
    // company stands in when both names are empty.
    if (!name.empty() && !contact.last_name.empty()) {
        name += u' ';
    }
    name += contact.last_name;
    return name.empty() ? contact.company : name;
}

// The translation marks where the name goes with "%1".
std::u16string with_name(std::u16string text, std::u16string_view name) {
    constexpr std::u16string_view mark = u"%1";
    // Replaces the first mark; a translation without one is returned unchanged.
    if (const std::size_t at = text.find(mark); at != std::u16string::npos) {
        text.replace(at, mark.size(), name);
    }
    return text;
}

} // namespace

ContainerContact::ContainerContact(const Skin& skin, FormListener& listener, Document& document)
    : Container(skin, u"ContactForm", SkinMode::Form, &listener, {0, 0},
                form_stack().screen_size()),
      m_document(&document), m_back(*this, u"btnBack", SkinMode::Form),
      m_delete(*this, u"btnDelete", SkinMode::Form),
      m_delete_confirm(*this, u"btnDeleteConfirm", SkinMode::Form),
      m_delete_question(*this, u"lblDeleteQuestion", SkinMode::Form),
      m_standard_contact(*this, u"btnStandartContact", SkinMode::Form),
      m_first(*this, u"btnFirst", SkinMode::Form), m_last(*this, u"btnLast", SkinMode::Form),
      m_company(*this, u"btnCompany", SkinMode::Form),
      m_invisible(*this, u"editInvisible", SkinMode::Form),
      m_edit(*this, u"chkEdit", SkinMode::Form), m_favorite(*this, u"chkFavorite", SkinMode::Form),
      m_first_text(*this, u"frmFirst", SkinMode::Form),
      m_last_text(*this, u"frmLast", SkinMode::Form),
      m_company_text(*this, u"frmCompany", SkinMode::Form), m_photo(*this, u"btnPhoto"),
      m_fields(*this, u"listFields"), m_chooser(*this, u"panelAddDetail", SkinMode::Form),
      m_share(*this, u"btnShare", SkinMode::Form),
      m_show_qr_code(*this, u"btnQrCode", SkinMode::Form), m_qr_code(*this, u"imgQrCode"),
      m_notice(*this, u"lblNotice") {
    // These wait for an action of the user: the delete pair for show_confirm_at and
    // ask_to_delete_contact, the code for show_qr_code, the chooser for open_chooser. The
    // invisible field lends its keyboard to the texts of the details.
    m_delete_confirm.set_visible(false);
    m_delete_question.set_visible(false);
    m_delete_question.set_enabled(false);
    m_qr_code.set_visible(false);
    m_invisible.set_visible(false);
    m_chooser.set_visible(false);
    for (EditField* name : {&m_first, &m_last, &m_company}) {
        name->set_input_kind(InputKind::name);
    }
    // In view mode these buttons stand in for the three name fields and just show their text.
    for (Button* text : {&m_first_text, &m_last_text, &m_company_text}) {
        text->set_enabled(false);
    }
    // Keys that no button is bound to move the cursor through the details.
    m_fields.take_focus();
}

void ContainerContact::open_contact(ContactId id) {
    // One form serves one contact after another, so what is pending for the last one is dropped
    // first. on_photo_loaded stores its picture under m_id, which is why the load is cancelled
    // before the id changes.
    m_photo_loader.cancel();
    cancel_delete();
    close_chooser();
    m_adding.reset();
    m_new = false;
    m_id = id;
    m_edit.set_checked(false);
    m_fields.set_edit_mode(false);
    focus_details();
    m_fields.scroll_to_top();
    form_stack().push_form(*this);
}

void ContainerContact::open_new_contact() {
    open_contact(0);
    // open_contact clears m_new and the edit mode, so both are set after it, and the refresh then
    // lays the form out for them.
    m_new = true;
    m_new_contact = Contact();
    m_edit.set_checked(true);
    m_fields.set_edit_mode(true);
    refresh();
}

void ContainerContact::ask_to_delete(ContactId id) {
    open_contact(id);
    m_edit.set_checked(true);
    m_fields.set_edit_mode(true);
    // The question takes the contact's name from m_shown, and the confirm button is placed by the
    // Delete button, which shows in edit mode. The card therefore has to be filled and laid out
    // before asking.
    refresh();
    ask_to_delete_contact();
    // open_contact took the focus ring away, and show_confirm_at moves a ring only when there is
    // one.
    set_focus_ring(&m_delete_confirm);
}

// Returns false when the document no longer has the contact; m_entry is then null and the controls
// keep what they showed. The mode must be set on m_fields beforehand, because the layout follows
// it.
bool ContainerContact::refresh() {
    if (m_new) {
        m_entry = nullptr;
        lay_out_for_mode(false);
        show(m_new_contact);
        return true;
    }
    ContactEntry* entry = m_document->open_entry(m_id);
    m_entry = entry;
    if (!entry) {
        return false;
    }
    lay_out_for_mode(entry->favorite);
    show(entry->contact);
    // Comes after show, which overwrites m_shown with its photo; load_photo may clear that photo
    // again.
    load_photo(entry->contact);
    return true;
}

void ContainerContact::on_document_refresh(const DocumentEvent& event) {
    // A failed action is reported before the checks below, so its notice also appears over a new
    // contact or for an event that concerns no contact.
    if (event.action_failed) {
        show_notice(u"ActionFailed");
    }
    if (!event.contact || m_new) {
        return;
    }
    log() << u"ContainerContact::on_document_refresh()\n";
    // The refresh also renews m_entry. A contact that has gone closes its card.
    if (!refresh()) {
        close();
    }
}

void ContainerContact::on_control_click(Control& sender, const ClickEvent& event) {
    if (&sender == &m_back) {
        close();
    } else if (&sender == &m_edit) {
        cancel_delete();
        // A new contact starts with the box checked, so a click on it means done.
        if (m_new) {
            finish_new_contact();
            return;
        }
        // The box has already changed when the click arrives. For a read-only contact it is put
        // back first, so the lines below read it as unchecked and the card stays in view mode.
        if (m_edit.is_checked() && m_document->store().is_read_only(m_id)) {
            m_edit.set_checked(false);
            show_notice(u"CardReadOnly");
        }
        m_fields.set_edit_mode(m_edit.is_checked());
        refresh();
    } else if (&sender == &m_favorite) {
        if (m_favorite.is_checked()) {
            m_document->add_favorite(m_id);
        } else {
            m_document->remove_favorite(m_id);
        }
    } else if (&sender == &m_standard_contact) {
        m_document->store().show_contact(m_id, m_edit.is_checked());
    } else if (&sender == &m_share) {
        m_document->share_contact(m_id);
    } else if (&sender == &m_show_qr_code) {
        show_qr_code();
    } else if (&sender == &m_qr_code) {
        m_qr_code.set_visible(false);
    } else if (&sender == &m_delete) {
        ask_to_delete_contact();
    } else if (&sender == &m_delete_confirm) {
        confirm_delete();
    } else {
        Container::on_control_click(sender, event);
    }
}

void ContainerContact::on_edit_accepted(Control& sender) {
    if (&sender != &m_invisible && &sender != &m_first && &sender != &m_last &&
        &sender != &m_company) {
        Container::on_edit_accepted(sender);
        return;
    }
    // The contact may have gone while the keyboard was open.
    Contact* edited = edited_contact();
    if (!edited) {
        return;
    }
    Contact& contact = *edited;
    // The invisible field types both new details and changes to existing ones; a set m_adding
    // makes the text the value of a new detail.
    const bool adding = &sender == &m_invisible && m_adding.has_value();
    if (adding) {
        m_adding->value = m_invisible.text();
        const bool blank = m_adding->value.find_first_not_of(u" \t") == std::u16string::npos;
        if (!blank) {
            contact.fields.push_back(*m_adding);
        }
        // Reset before the early return, so a blank entry leaves no half-made detail that the next
        // accepted text would fill.
        m_adding.reset();
        if (blank) {
            return;
        }
    } else if (&sender == &m_invisible) {
        // m_selected_field is also set by a tap on a row's delete picture, so it counts here only
        // if an edit was started. selected_detail can still return null when the fields have
        // changed meanwhile.
        ContactField* detail = m_editing_detail ? selected_detail() : nullptr;
        m_editing_detail = false;
        if (!detail) {
            return;
        }
        detail->value = m_invisible.text();
    } else if (&sender == &m_first) {
        contact.first_name = m_first.text();
    } else if (&sender == &m_last) {
        contact.last_name = m_last.text();
    } else {
        contact.company = m_company.text();
        log() << u"BUG! company = " << contact.company << u"\n";
    }
    show(contact);
    // Nothing goes to the store yet; finish_new_contact adds the whole contact.
    if (m_new) {
        return;
    }
    // The base is the card as it stood when the keyboard covered the form, not the entry as it is
    // now, so the store gets the state the user started from beside the edited one.
    save(m_edit_base, contact);
    // The new detail learns which line of the card holds it, so that editing it again changes
    // that line instead of adding another.
    if (adding) {
        // Reading the card again drops the decoded photo, so it is held across the reload and put
        // back, which saves decoding it anew.
        const SharedRef<Picture> photo = contact.photo;
        if (m_document->store().reload_contact(contact)) {
            contact.photo = photo;
            show(contact);
        }
    }
}

void ContainerContact::on_item_activated(Control& sender, const ItemEvent& event) {
    if (&sender != &m_fields) {
        Container::on_item_activated(sender, event);
        return;
    }
    // Tested before the range check below, which counts the contact's own fields and not the row
    // for adding.
    if (m_fields.is_add_row(event.index)) {
        open_chooser();
        return;
    }
    // Enter on a keypad comes for the cursor's row even when there is none.
    if (event.index < 0 || static_cast<std::size_t>(event.index) >= m_shown.fields.size()) {
        return;
    }
    // A key acts as the row's picked action; a tap by where it fell.
    const bool from_key = event.source == 0;
    // Relative to the list's left edge. With an icon 40 wide, x = 39 deletes and x = 40 edits; in
    // view mode, with a list 320 wide and a message part of 60, x = 261 writes a message and x =
    // 260 does not.
    const std::int32_t x = event.point.x - m_fields.position().x;
    if (m_fields.edit_mode()) {
        act_in_edit_mode(event.index, from_key ? m_fields.row_action() == RowAction::delete_
                                               : x < m_fields.icon_width());
    } else {
        act_in_view_mode(m_shown.field(event.index),
                         from_key ? m_fields.row_action() == RowAction::sms
                                  : x > m_fields.size().x - m_fields.sms_width());
    }
}

void ContainerContact::on_menu_command(std::u16string_view command) {
    const std::u16string prefix = u"AddDetail";
    // Starts out of range, so a command without the prefix just closes the chooser. The digits are
    // the index that open_chooser wrote into the item's name: "AddDetail12" gives 1, then 1 * 10 +
    // 2 = 12.
    std::size_t choice = m_choices.size();
    if (command.starts_with(prefix)) {
        choice = 0;
        for (const char16_t digit : command.substr(prefix.size())) {
            choice = choice * 10 + static_cast<std::size_t>(digit - u'0');
        }
    }
    if (choice >= m_choices.size()) {
        close_chooser();
        return;
    }
    // Copies the kind and label of the choice; the value follows in on_edit_accepted when the
    // keyboard's text is accepted.
    m_adding = m_choices[choice];
    close_chooser();
    m_editing_detail = false;
    m_invisible.set_input_kind(is_telephone(*m_adding)                ? InputKind::number
                               : m_adding->kind == field_kind::e_mail ? InputKind::email
                                                                      : InputKind::text);
    m_invisible.set_text({});
    m_invisible.open_keyboard();
}

void ContainerContact::pointer_down(const PointerEvent& event) {
    // Any press but on the confirm button cancels a pending deletion, and does nothing else.
    if (m_delete_confirm.is_visible() && !m_delete_confirm.hit_test({event.x, event.y})) {
        cancel_delete();
        return;
    }
    Container::pointer_down(event);
}

bool ContainerContact::key_down(KeyCode key) {
    // An open chooser takes the keys before the card does. Esc closes it from any depth, Backspace
    // just from the top level; in a submenu Backspace is left to the chooser.
    if (m_chooser_open) {
        if (key == KeyCode::Esc || (key == KeyCode::Backspace && m_chooser.depth() == 0)) {
            close_chooser();
            return true;
        }
        return m_chooser.on_key_down(key) || Container::key_down(key);
    }
    // With a keypad, Up and Down walk through the names in edit mode alone. Without one,
    // desktop_key_down gets the key in both modes.
    if (m_fields.keypad() ? m_fields.edit_mode() && move_among_names(key) : desktop_key_down(key)) {
        return true;
    }
    return Container::key_down(key);
}

bool ContainerContact::key_up(KeyCode key) {
    return m_focus_cycle.key_up(key) || Container::key_up(key);
}

void ContainerContact::reload_skin() {
    Container::reload_skin();
    // The new skin may give the photo button another size, and load_photo then has the picture
    // decoded for it.
    refresh();
}

void ContainerContact::set_active(bool active) {
    Container::set_active(active);
    if (active) {
        m_fields.set_selection(-1);
    }
}

// The keyboard covers the card while a text is edited; the edit starts from what it showed.
void ContainerContact::set_visible(bool visible) {
    if (!visible) {
        m_edit_base = m_shown;
    }
    Container::set_visible(visible);
}

// A failed load leaves the contact's photo as it was.
void ContainerContact::on_photo_loaded(SharedRef<Picture> photo) {
    // Looked up by id, since the contact may have gone during the load. The entry keeps the photo
    // for later refreshes, and m_shown gets it because the photo button reads from there.
    ContactEntry* entry = m_document->find_entry(m_id);
    if (!photo || !entry) {
        return;
    }
    entry->contact.photo = photo;
    m_shown.photo = std::move(photo);
}

// A save that failed leaves the edit on the card, with the reason it is not in the file.
void ContainerContact::save(const Contact& base, const Contact& edited) {
    if (const std::u16string_view key = notice_of(m_document->store().save_contact(base, edited));
        !key.empty()) {
        show_notice(key);
    }
}

// A card with a large photo can be more than a QR code holds.
void ContainerContact::show_qr_code() {
    if (m_qr_code.show_code(m_document->store().card_bytes(m_id))) {
        m_qr_code.set_visible(true);
    } else {
        show_notice(u"CardTooLargeForQrCode");
    }
}

void ContainerContact::show_notice(std::u16string_view key) {
    m_notice.show_text(skin().translate(key));
}

void ContainerContact::lay_out_for_mode(bool favorite) {
    // The list's mode decides, not the Edit box, so set_edit_mode has to come before the refresh
    // that leads here.
    const bool view = !m_fields.edit_mode();
    // A new contact's Back cancels it; it has nothing to delete, share or open elsewhere yet.
    m_back.set_visible(view || m_new);
    m_share.set_visible(view && !m_new);
    m_show_qr_code.set_visible(view && !m_new);
    // Each refresh takes the code away, so it does not go on showing a card that has changed.
    m_qr_code.set_visible(false);
    m_delete.set_visible(!view && !m_new);
    m_standard_contact.set_visible(!m_new);
    m_photo.set_enabled(!view);
    m_favorite.set_visible(view);
    m_favorite.set_checked(favorite);
    for (Button* text : {&m_first_text, &m_last_text, &m_company_text}) {
        text->set_visible(view);
    }
    for (EditField* field : {&m_first, &m_last, &m_company}) {
        field->set_visible(!view);
        field->set_enabled(!view);
    }
}

void ContainerContact::show(const Contact& contact) {
    // The controls below keep to this copy and not to the document's entry, so a later change to
    // the contact appears only after another show.
    m_shown = contact;
    m_first.set_text(contact.first_name);
    m_first_text.set_text(contact.first_name);
    m_last.set_text(contact.last_name);
    m_last_text.set_text(contact.last_name);
    m_company.set_text(contact.company);
    m_company_text.set_text(contact.company);
    m_photo.show_contact(&m_shown);
    m_fields.show_contact(&m_shown);
}

// A photo is decoded once for the button's size and stays with the contact until the store
// reads its card again. Any other shows the placeholder while the loader is at work.
void ContainerContact::load_photo(const Contact& contact) {
    const Point box = m_photo.size();
    // The size must match exactly: a photo decoded for 96 by 96 is loaded again when the button
    // becomes 128 by 128.
    if (contact.photo && contact.photo->size() == box) {
        m_photo_loader.cancel();
        return;
    }
    // Clears the shown copy alone; the entry keeps its photo until a new one arrives.
    m_shown.photo = {};
    // The job captures the id and size by value and the store by reference, so it reads no member
    // of the form while it runs. The store has to outlive it.
    m_photo_loader.load([&store = m_document->store(), id = contact.id, box](std::stop_token stop) {
        return store.read_photo(id, box, std::move(stop));
    });
}

void ContainerContact::show_confirm_at(Point position) {
    m_delete_confirm.set_placement(position, m_delete_confirm.skin_size());
    // Hides the button and the question of an earlier request, so the animation starts from a
    // hidden button and a detail's confirm does not stand beside the question about the contact.
    cancel_delete();
    m_delete_confirm.set_animation_kind(AnimationKind::RIGHT);
    m_delete_confirm.show_animated(true);
    // Keys that asked go on to the answer.
    if (focus_ring()) {
        set_focus_ring(&m_delete_confirm);
    }
}

void ContainerContact::ask_to_delete_contact() {
    // -1 tells confirm_delete that the whole contact is meant.
    m_selected_field = -1;
    m_editing_detail = false;
    // Lines up the lower right corners: a Delete button of 80 by 40 at (200, 400) puts a confirm
    // button of 120 by 40 at (160, 400).
    show_confirm_at(m_delete.skin_position() + m_delete.skin_size() - m_delete_confirm.skin_size());
    m_delete_question.set_text(
        with_name(skin().translate(u"CardDeleteQuestion"), whole_name(m_shown)));
    // Has to follow show_confirm_at, which hides the question.
    m_delete_question.set_visible(true);
}

void ContainerContact::cancel_delete() {
    m_delete_confirm.set_visible(false);
    m_delete_question.set_visible(false);
}

void ContainerContact::confirm_delete() {
    // Hides the controls but leaves m_selected_field alone, which the cases below depend on.
    cancel_delete();
    if (m_selected_field >= 0 && m_new) {
        if (selected_detail()) {
            // A new contact has no card in the store yet, so the detail is simply taken out of the
            // list.
            m_new_contact.fields.erase(m_new_contact.fields.begin() + m_selected_field);
            show(m_new_contact);
        }
        return;
    }
    if (m_selected_field >= 0) {
        if (ContactField* detail = selected_detail()) {
            // Copied before the value is cleared, as the store needs both states. The emptied
            // field stays in the list, so base and edited contact have their fields at the same
            // positions.
            const Contact base = m_entry->contact;
            detail->value.clear();
            save(base, m_entry->contact);
        }
        // Returns even when the detail has gone, so that confirming a detail's deletion can't fall
        // through to deleting the contact.
        return;
    }
    m_document->delete_contact(m_id);
    close();
}

// The contact that edits change: the new one, or the document's entry. Null when the stored
// contact has gone, so callers check before they write.
Contact* ContainerContact::edited_contact() {
    if (m_new) {
        return &m_new_contact;
    }
    return m_entry ? &m_entry->contact : nullptr;
}

void ContainerContact::finish_new_contact() {
    // A contact not worth keeping closes the form without a word to the store.
    if (worth_keeping(m_new_contact)) {
        if (const std::u16string_view key =
                notice_of(m_document->store().add_contact(m_new_contact));
            !key.empty()) {
            // The click that led here unchecked the box. It is checked again because the form
            // stays in edit mode with the typed texts, ready for another try.
            m_edit.set_checked(true);
            show_notice(key);
            return;
        }
    }
    close();
}

ContactField* ContainerContact::selected_detail() {
    // The store's notice may have taken fields away since the selection.
    Contact* contact = edited_contact();
    // With three fields left, index 3 gives null. The pointer returned is into the fields and
    // holds until they are next added to or removed.
    if (!contact || m_selected_field < 0 ||
        m_selected_field >= static_cast<std::int32_t>(contact->fields.size())) {
        return nullptr;
    }
    return &contact->field(m_selected_field);
}

void ContainerContact::act_in_view_mode(const ContactField& field, bool sms) {
    // The message part of a row counts for telephone numbers alone; on other rows a tap there does
    // the row's usual action. A kind not named here does nothing.
    if (is_telephone(field)) {
        if (sms) {
            m_document->send_sms(field.value);
        } else {
            m_document->make_call(field.value);
        }
    } else if (field.kind == field_kind::url) {
        m_document->open_url(field.value);
    } else if (field.kind == field_kind::e_mail) {
        m_document->send_email(field.value);
    } else if (field.kind == field_kind::postal) {
        m_document->show_address(field.value);
    } else if (field.kind == field_kind::sip) {
        m_document->make_call(u"sip:" + field.value);
    }
}

void ContainerContact::act_in_edit_mode(std::int32_t index, bool on_delete) {
    // Remembered for the step that follows later: on_edit_accepted for an edit, confirm_delete for
    // a deletion.
    m_selected_field = index;
    if (!on_delete) {
        m_editing_detail = true;
        const ContactField& field = m_shown.field(index);
        m_invisible.set_input_kind(is_telephone(field)                ? InputKind::number
                                   : field.kind == field_kind::e_mail ? InputKind::email
                                                                      : InputKind::text);
        m_invisible.set_text(field.value);
        m_invisible.open_keyboard();
        return;
    }
    m_editing_detail = false;
    // Beside the row's delete picture, which stands by its first line.
    const double row = m_fields.get_item_height();
    const double confirm = m_delete_confirm.size().y;
    // A row at 120 with the list scrolled by 50 and heights of 40 for the row and 30 for the
    // button gives 120 - 50 + 5 = 75. A row at 40 scrolled by 60 gives -15 and is left out below.
    const auto y = static_cast<std::int32_t>(m_fields.item_top(index) - m_fields.get_scroll() +
                                             std::floor((row - confirm) / 2));
    // A row scrolled above the list's top gets no confirm button.
    if (y < 0) {
        return;
    }
    show_confirm_at(
        {m_fields.skin_position().x + m_fields.skin_size().x - m_delete_confirm.skin_size().x,
         m_fields.skin_position().y + y});
}

// The chooser lists the details the card can still gain, each by the words people use.
void ContainerContact::open_chooser() {
    const Contact* contact = edited_contact();
    if (!contact || m_chooser_open) {
        return;
    }
    // The menu items refer to these by index, so the list must stay as it is until on_menu_command
    // has read the choice.
    m_choices = free_details(*contact);
    // The chooser fits the smallest screen: a kind that comes with several labels gets a
    // submenu of them, and the details people add less often share one.
    constexpr std::u16string_view more = u"MoreDetails";
    // Each group holds indices into m_choices and stands in the order its first detail came. Two
    // phone choices, a URL and one less common kind give {0, 1}, {2} and {3}: a submenu for the
    // phones and two plain items.
    std::vector<std::pair<std::u16string_view, std::vector<std::size_t>>> groups;
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        const ContactField& choice = m_choices[i];
        // Telephone details count as one kind here even where their own kinds differ.
        const std::u16string_view kind = is_telephone(choice) ? field_kind::phone : choice.kind;
        const bool common = kind == field_kind::phone || kind == field_kind::e_mail ||
                            kind == field_kind::url || kind == field_kind::postal ||
                            kind == field_kind::job_title || kind == field_kind::department;
        const std::u16string_view key = common ? kind : more;
        auto group = std::ranges::find_if(groups, [&](const auto& g) { return g.first == key; });
        if (group == groups.end()) {
            groups.emplace_back(key, std::vector<std::size_t>{});
            // emplace_back may move the groups, so the iterator is fetched again.
            group = std::prev(groups.end());
        }
        group->second.push_back(i);
    }
    // A number reads its label alone; other details their kind, and their label beside it.
    const auto item_of = [this](std::size_t i, bool in_kind) {
        const ContactField& choice = m_choices[i];
        const std::u16string_view label = shown_label(choice);
        std::u16string text;
        if (is_telephone(choice) || (in_kind && !label.empty())) {
            text = skin().translate(label);
        } else {
            text = skin().translate(choice.kind);
            if (!label.empty()) {
                text += u" (" + skin().translate(label) + u")";
            }
        }
        return MenuItem(u"AddDetail" + platform::to_decimal(i), std::move(text));
    };
    MenuItem& root = m_chooser.root_item();
    root.remove_all_items();
    for (const auto& [key, choices] : groups) {
        // A group of one needs no submenu. Its item sits at the top level and so names its kind,
        // unless it is a number.
        if (choices.size() == 1) {
            root.add_item(item_of(choices.front(), false));
            continue;
        }
        MenuItem group(std::u16string(key), skin().translate(key));
        for (const std::size_t i : choices) {
            // A submenu of one kind already bears the kind's name, so its items show the label
            // where there is one. Under the shared key kinds are mixed, and each item has to name
            // its own.
            group.add_item(item_of(i, key != more));
        }
        root.add_item(group);
    }
    m_chooser_open = true;
    m_chooser.set_menu_height(m_chooser.size().y);
    m_chooser.show_animated(true);
    // The chooser gets the keys while it is open; close_chooser hands them back to the details.
    m_chooser.take_focus();
    m_chooser.open_menu();
}

void ContainerContact::close_chooser() {
    // open_contact and on_menu_command call this without asking whether the chooser is open, and
    // the focus must not jump to the details when it is not.
    if (!m_chooser_open) {
        return;
    }
    m_chooser_open = false;
    m_chooser.show_animated(false);
    m_chooser.close_menu();
    m_chooser.root_item().remove_all_items();
    m_fields.take_focus();
}

bool ContainerContact::move_among_names(KeyCode key) {
    if (key != KeyCode::Up && key != KeyCode::Down) {
        return false;
    }
    // The order in which Down goes through the names, with the details after the company.
    const std::array<EditField*, 3> names = {&m_first, &m_last, &m_company};
    const auto name = std::find(names.begin(), names.end(), focused_control());
    if (name == names.end()) {
        // Up leaves the details only from their first row, or when no row is highlighted;
        // elsewhere the key is left to the list.
        if (focused_control() != &m_fields || key != KeyCode::Up || m_fields.highlight() > 0) {
            return false;
        }
        focus_name(m_company);
        return true;
    }
    if (key == KeyCode::Up) {
        // On the first name Up stays where it is but still counts as handled.
        focus_name(name == names.begin() ? **name : **(name - 1));
    } else if (name + 1 != names.end()) {
        focus_name(**(name + 1));
    } else {
        focus_details();
    }
    return true;
}

bool ContainerContact::desktop_key_down(KeyCode key) {
    if (key == KeyCode::Esc) {
        // The first Esc takes back a pending deletion, the next one closes the card.
        if (m_delete_confirm.is_visible()) {
            cancel_delete();
        } else {
            close();
        }
        return true;
    }
    const std::array<Control*, 10> targets = {
        &m_back,    &m_delete, &m_favorite,         &m_edit,          &m_first, &m_last,
        &m_company, &m_fields, &m_standard_contact, &m_delete_confirm};
    return m_focus_cycle.key_down(key, targets);
}

void ContainerContact::focus_name(EditField& name) {
    name.take_focus();
    set_focus_ring(&name);
}

void ContainerContact::focus_details() {
    m_fields.take_focus();
    m_fields.set_cursor(0);
    // The list marks its place with its own cursor, so no ring is drawn around it.
    set_focus_ring(nullptr);
}

void ContainerContact::close() {
    // A load still under way is given up before the form goes. A new contact that was not finished
    // is dropped here without being stored.
    m_photo_loader.cancel();
    cancel_delete();
    form_stack().remove_form(*this);
}

} // namespace pelicardia
