#pragma once

#include "contacts/document.h"
#include "controls/check_box.h"
#include "controls/focus_cycle.h"
#include "controls/menu.h"
#include "controls/radio_button.h"
#include "controls/template_panel.h"
#include "screens/alphabet_list.h"
#include "screens/contact_form.h"
#include "screens/favorites_list.h"
#include "screens/notice_label.h"
#include "screens/recent_list.h"
#include "screens/search_row.h"
#include "screens/thumbnail_cache.h"
#include "skin/container.h"
#include "skin/form_listener.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class MenuItem;
class Skin;

// What the menu's "Minimize" and "Exit" ask of the program around its forms. The application
// implements it and installs itself at start-up, as it does for the form stack.
class ProgramWindow {
public:
    // The program keeps running.
    virtual void minimize() = 0;
    // The loading screen comes back for a moment, then the program ends.
    virtual void quit_after_animation() = 0;

protected:
    ~ProgramWindow() = default;
};

// Not owned; null takes it away again.
void install_program_window(ProgramWindow* window);
// Fatal when none is installed.
ProgramWindow& program_window();

// The home screen: one of three panels (all contacts, favorites, recent calls) chosen by the
// tab buttons of the bottom bar, and the menu of the program's commands behind the menu button.
// Picking a contact opens its card. The search row of the contacts tab filters all three lists;
// on a desktop typing starts a search and Ctrl+F opens its keyboard, which searches at each key
// with the lists live above it, on a keypad the digit keys of the contacts tab dial a name or a
// number, Left and Right change the tab there, and Enter calls the first result. What failed or
// where an export went shows for a few seconds above the bottom bar.
class MainForm : public Container, public DocumentObserver {
public:
    // The skin is the one the program's forms share: choosing a language changes it for all.
    MainForm(Skin& skin, std::u16string name, FormListener& listener, Document& document);
    // Takes the search field's keyboard off the stack while the lists that the stack may show
    // again still exist.
    ~MainForm() override;

    void on_control_click(Control& sender, const ClickEvent& event) override;
    void on_edit_accepted(Control& sender) override;
    void on_menu_command(std::u16string_view command) override;
    // An action that failed while this form is on top is told on it.
    void on_document_refresh(const DocumentEvent& event) override;
    // Adds the cards of the files to the contacts folder and tells how many came and how many
    // were there already.
    void import_files(const std::vector<std::u16string>& files);
    void on_control_state_changed(Control& sender) override;
    void on_item_activated(Control& sender, const ItemEvent& event) override;
    // Coming back into view, the contact and call lists forget their selection.
    void set_visible(bool visible) override;
    // The bottom bar never holds the focus, so the keys bound to its buttons are offered to it
    // after the focused panel has left them. On a desktop Tab moves the focus ring over the
    // shown list, the tabs and the menu button, Enter acts on what the ring is on, Escape closes
    // the menu, Ctrl+N makes a new contact and Delete asks whether to delete the lit contact.
    bool key_down(KeyCode key) override;
    bool key_up(KeyCode key) override;
    // Typing on the contacts tab of a desktop goes to the search.
    bool on_char(std::u16string_view text) override;

    MenuPanel& menu_panel() { return m_menu; }
    AlphabetList& alphabet_list() { return m_alphabet; }
    FavoritesList& favorites_list() { return m_favorites; }
    RecentList& recent_list() { return m_recent; }
    TemplatePanel& alphabet_panel() { return m_alphabet_panel; }
    TemplatePanel& favorites_panel() { return m_favorites_panel; }
    TemplatePanel& recent_panel() { return m_recent_panel; }
    RadioButton& alphabet_tab() { return m_alphabet_tab; }
    RadioButton& favorites_tab() { return m_favorites_tab; }
    RadioButton& recent_tab() { return m_recent_tab; }
    CheckBox& menu_button() { return m_menu_button; }
    ContainerContact& contact_form() { return m_contact_form; }
    ThumbnailCache& thumbnails() { return m_thumbnails; }
    SearchRow& search_row() { return m_search_row; }

private:
    // The panel of a tab button; null for any other control.
    TemplatePanel* panel_of(const Control& tab);
    // Keys go to the list of the checked tab.
    void focus_shown_list();
    bool desktop_key_down(KeyCode key);
    bool search_key_down(KeyCode key);
    bool keypad_search_key_down(KeyCode key);
    // The lists show what the search found, or, once it ends, the whole list where it was.
    void show_search(bool was_active);
    // Calls the first contact found on its primary number.
    void call_first_result();
    void open_menu();
    void close_menu();
    void fill_menu(MenuItem& root) const;
    void sort_by(std::u16string_view command);
    void open_entry(const Document::View& view, std::int32_t index);
    void activate_call(const ItemEvent& event);
    void export_contacts();
    // The files come from the desktop's file chooser portal.
    void import_chosen_files();
    void exit();

    Skin* m_shared_skin;
    Document* m_document;
    ThumbnailCache m_thumbnails; // before the lists that draw them
    MenuPanel m_menu;
    TemplatePanel m_bottom;
    TemplatePanel m_alphabet_panel;
    SearchRow m_search_row; // before the lists, which show its results
    AlphabetList m_alphabet;
    TemplatePanel m_favorites_panel;
    FavoritesList m_favorites;
    TemplatePanel m_recent_panel;
    RecentList m_recent;
    RadioButton m_alphabet_tab;
    RadioButton m_favorites_tab;
    RadioButton m_recent_tab;
    CheckBox m_menu_button;
    NoticeLabel m_notice;
    ContainerContact m_contact_form;
    FocusCycle m_focus_cycle{*this};
    bool m_menu_open = false;
    // Where the contacts list was when the search began.
    double m_saved_scroll = 0.0;
    std::int32_t m_saved_cursor = 0;
    // Asked of the session bus each time the menu opens.
    bool m_can_import = false;
};

} // namespace pelicardia
