#pragma once

#include "contacts/contact.h"
#include "contacts/document.h"
#include "contacts/services/photo_loader.h"
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/edit_field.h"
#include "controls/focus_cycle.h"
#include "controls/menu.h"
#include "screens/field_list.h"
#include "screens/notice_label.h"
#include "screens/photo_button.h"
#include "screens/qr_code_view.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/form_listener.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pelicardia {

class Skin;

// The card of one contact: its photo, names and details, and what the user does with it (call,
// message, mail, open the page, favorite, edit, delete). It shows whatever the Document holds
// for the contact, so its edits travel to the store and come back through the store's notice.
// The photo is decoded on a worker; until it comes the photo button shows its own picture.
class ContainerContact : public Container, public DocumentObserver, public PhotoListener {
public:
    ContainerContact(const Skin& skin, FormListener& listener, Document& document);

    // Starts in view mode and shows the form on the application's form stack.
    void open_contact(ContactId id);
    // Opens an empty card in edit mode on a contact that exists only here: Done writes it when it
    // has a name, company, number or e-mail address, Back drops it. Nothing is written before.
    void open_new_contact();
    // Opens the card in edit mode with the question whether to delete the contact, the focus
    // ring on its confirm button.
    void ask_to_delete(ContactId id);
    // False when the contact no longer exists; the previous content stays.
    bool refresh();

    void on_document_refresh(const DocumentEvent& event) override;
    void on_control_click(Control& sender, const ClickEvent& event) override;
    void on_edit_accepted(Control& sender) override;
    void on_item_activated(Control& sender, const ItemEvent& event) override;
    // A kind chosen in the chooser of "Add detail" opens the keyboard for its value.
    void on_menu_command(std::u16string_view command) override;
    void pointer_down(const PointerEvent& event) override;
    // On a keypad in edit mode, Up from the first detail goes on to the names, and Down from
    // the last name back to the details. On a desktop Tab moves the focus ring over the buttons,
    // boxes, names and details, Enter acts on what it is on, and Escape drops a pending deletion
    // or closes the card.
    bool key_down(KeyCode key) override;
    bool key_up(KeyCode key) override;
    void reload_skin() override;
    void set_active(bool active) override;
    void set_visible(bool visible) override;
    void on_photo_loaded(SharedRef<Picture> photo) override;

    ContactId contact_id() const { return m_id; }
    bool edit_mode() const { return m_fields.edit_mode(); }
    bool is_loading_photo() const { return m_photo_loader.is_loading(); }
    // An index into the contact's fields, or -1 for the whole contact.
    std::int32_t selected_field() const { return m_selected_field; }

private:
    void lay_out_for_mode(bool favorite);
    // Puts the names and fields on the card from a copy of contact, which stays shown when the
    // contact goes.
    void show(const Contact& contact);
    void load_photo(const Contact& contact);
    void show_confirm_at(Point position);
    void ask_to_delete_contact();
    // Leaving edit mode, another card or closing drops the question, so that no later key or
    // tap answers it.
    void cancel_delete();
    void confirm_delete();
    // What the edits change: the new contact, or the Document's; null once that is gone.
    Contact* edited_contact();
    void finish_new_contact();
    // The selected detail of the shown contact; null for the whole contact or when it is gone.
    ContactField* selected_detail();
    // sms: the row's SMS picture rather than the rest of it.
    void act_in_view_mode(const ContactField& field, bool sms);
    // on_delete: the row's delete picture rather than its text.
    void act_in_edit_mode(std::int32_t index, bool on_delete);
    void open_chooser();
    void close_chooser();
    bool move_among_names(KeyCode key);
    bool desktop_key_down(KeyCode key);
    void focus_name(EditField& name);
    void focus_details();
    void close();
    void save(const Contact& base, const Contact& edited);
    void show_notice(std::u16string_view key);
    void show_qr_code();

    Document* m_document;
    Button m_back;
    Button m_delete;
    Button m_delete_confirm;
    Button m_delete_question;
    Button m_standard_contact;
    EditField m_first;
    EditField m_last;
    EditField m_company;
    EditField m_invisible;
    CheckBox m_edit;
    CheckBox m_favorite;
    Button m_first_text;
    Button m_last_text;
    Button m_company_text;
    PhotoButton m_photo;
    FieldList m_fields;
    MenuPanel m_chooser;
    std::vector<ContactField> m_choices;  // what the open chooser offers, by its command
    std::optional<ContactField> m_adding; // the chosen detail, until the keyboard gives its value
    bool m_chooser_open = false;
    ContactId m_id = 0;
    ContactEntry* m_entry = nullptr; // found at the last refresh; null once it is gone
    Contact m_shown;
    Contact m_edit_base; // what the card showed when the keyboard covered it
    Button m_share;
    Button m_show_qr_code;
    QrCodeView m_qr_code;
    Contact m_new_contact;
    bool m_new = false; // the card shows m_new_contact, which has no card file yet
    NoticeLabel m_notice;
    std::int32_t m_selected_field = -1;
    bool m_editing_detail = false;
    FocusCycle m_focus_cycle{*this};
    PhotoLoader m_photo_loader{*this}; // last, so that its worker ends first
};

} // namespace pelicardia
