/*
 * Runs the main screen: three tabs with a panel and a list each, a menu and a search that the
 * lists share. Changes of the tabs and the menu button arrive in on_control_state_changed(), which
 * shows or hides what belongs to them, so other code just sets a button's checked state to switch.
 * Input that changes the query notes whether a search was active, changes the search row and then
 * calls show_search() with that note. Contacts open in the one contact form held here, and the
 * program window is reached through a pointer installed from outside.
 */
#include "screens/main_form.h"

#include "contacts/contact.h"
#include "contacts/services/contact_manager.h"
#include "controls/form_stack.h"
#include "platform/file_chooser.h"
#include "platform/text.h"
#include "runtime/app_instance.h"
#include "runtime/fatal_error.h"
#include "skin/language_menu.h"
#include "skin/menu_item.h"
#include "skin/skin.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace pelicardia {

namespace {

constexpr std::u16string_view new_contact_command = u"NewContact";
constexpr std::u16string_view export_command = u"ExportAll";
constexpr std::u16string_view import_command = u"Import";
constexpr std::u16string_view sort_command = u"Sort";
constexpr std::u16string_view minimize_command = u"Minimize";
constexpr std::u16string_view exit_command = u"Exit";
// The commands of the sorting modes, in the order of their values.
constexpr std::array<std::u16string_view, 3> sorting_commands = {u"Firstname", u"Lastname",
                                                                 u"Company"};
// Room for the thumbnails of a few hundred rows, far more than a screen shows.
constexpr std::size_t thumbnail_budget = std::size_t{4} << 20;

// Any mode outside the known ones sorts by company.
std::size_t command_index(SortingMode mode) {
    const auto index = static_cast<std::size_t>(mode);
    // A mode of 1 gives "Lastname", while 7 is cut to index 2, "Company".
    return index < sorting_commands.size() ? index : sorting_commands.size() - 1;
}

// The command is also the key of its translation, so renaming one means renaming the entry in the
// language texts.
MenuItem command_item(const Skin& skin, std::u16string_view command, bool checked = false) {
    return MenuItem(std::u16string(command), skin.translate(command), checked);
}

// The pointer is borrowed: nothing here deletes the window, and it stays null until one is
// installed.
ProgramWindow* s_program_window = nullptr;

// The file's name and its folder's, which say enough where the label is narrow.
std::u16string shown_place(const std::u16string& path) {
    const std::size_t file = path.rfind(u'/');
    // A slash at index 0 is ruled out because file - 1 would wrap round to npos and search the
    // whole path again. "/home/a/b.vcf" becomes "a/b.vcf", while "/b.vcf" and "a/b.vcf" stay
    // whole.
    const std::size_t folder = file == std::u16string::npos || file == 0
                                   ? std::u16string::npos
                                   : path.rfind(u'/', file - 1);
    return folder == std::u16string::npos ? path : path.substr(folder + 1);
}

} // namespace

void install_program_window(ProgramWindow* window) {
    s_program_window = window;
}

// Callers get a reference and make no check of their own, so a window has to be installed before
// the first call.
ProgramWindow& program_window() {
    if (s_program_window == nullptr) {
        fatal_error(u"program_window", u"no program window is installed");
    }
    return *s_program_window;
}

// The lists take the search of m_search_row in their constructors, so the class has to declare the
// search row before them; members are built in the order of their declaration, not of this list.
MainForm::MainForm(Skin& skin, std::u16string name, FormListener& listener, Document& document)
    : Container(skin, std::move(name), SkinMode::Form, &listener, {0, 0},
                form_stack().screen_size()),
      m_shared_skin(&skin), m_document(&document),
      m_thumbnails(
          [&store = document.store()](ContactId id, Point size, std::stop_token stop) {
              return store.read_photo(id, size, std::move(stop));
          },
          thumbnail_budget),
      m_menu(*this, u"panelMenu", SkinMode::Form),
      m_bottom(*this, u"panelMainBottom", SkinMode::Form),
      m_alphabet_panel(*this, u"panelAlphabet", SkinMode::Form),
      m_search_row(m_alphabet_panel.get_content(), document),
      m_alphabet(m_alphabet_panel.get_content(), u"list", document, m_thumbnails,
                 m_search_row.search()),
      m_favorites_panel(*this, u"panelFavorites", SkinMode::Form),
      m_favorites(m_favorites_panel.get_content(), u"list", document, m_thumbnails,
                  m_search_row.search()),
      m_recent_panel(*this, u"panelRecent", SkinMode::Form),
      m_recent(m_recent_panel.get_content(), u"listStars", document, m_thumbnails,
               m_search_row.search()),
      m_alphabet_tab(m_bottom.get_content(), u"btnAlphabet", SkinMode::Form),
      m_favorites_tab(m_bottom.get_content(), u"btnFavorites", SkinMode::Form),
      m_recent_tab(m_bottom.get_content(), u"btnRecent", SkinMode::Form),
      m_menu_button(m_bottom.get_content(), u"btnMenu", SkinMode::Form),
      m_notice(*this, u"lblNotice"), m_contact_form(skin, listener, document) {
    // The panels and buttons start in step: the alphabet tab is checked and its panel is the one
    // shown.
    m_menu.set_visible(false);
    m_alphabet_panel.set_visible(true);
    m_favorites_panel.set_visible(false);
    m_recent_panel.set_visible(false);
    m_alphabet_tab.set_checked(true);
    m_menu_button.set_checked(false);
    // Each key on the field's keyboard searches at once; the lists show it above the keys.
    m_search_row.field().follow_typing([this](std::u16string_view text) {
        // This is read before the text changes, as show_search() has to tell a search that starts
        // or ends from one that goes on.
        const bool was_active = m_search_row.search().is_active();
        m_search_row.set_text(std::u16string(text));
        show_search(was_active);
    });
    // On a keypad the cursor starts on the first row, where Enter then acts.
    for (ListControl* list :
         std::initializer_list<ListControl*>{&m_alphabet, &m_favorites, &m_recent}) {
        list->set_cursor(0);
    }
    focus_shown_list();
}

MainForm::~MainForm() {
    // The field's keyboard is a form of its own and may still be on the stack, so it is taken off
    // while the field exists. The stack itself may be gone by now, hence the check for null.
    if (FormStack* stack = installed_form_stack()) {
        stack->remove_form(m_search_row.field().keyboard());
    }
}

void MainForm::on_control_click(Control& sender, const ClickEvent& event) {
    const bool was_active = m_search_row.search().is_active();
    // The search row is asked first, and a click it does not claim goes on to the base class.
    if (m_search_row.on_click(sender)) {
        show_search(was_active);
    } else {
        Container::on_control_click(sender, event);
    }
}

void MainForm::on_edit_accepted(Control& sender) {
    const bool was_active = m_search_row.search().is_active();
    if (m_search_row.on_edit_accepted(sender)) {
        show_search(was_active);
    } else {
        Container::on_edit_accepted(sender);
    }
}

void MainForm::on_menu_command(std::u16string_view command) {
    // Each command is offered as a language first. One that is a language then runs through the
    // chain to sort_by(), which ignores what it does not know.
    select_language_by_command(*m_shared_skin, command);
    if (command == minimize_command) {
        program_window().minimize();
    } else if (command == exit_command) {
        exit();
    } else if (command == new_contact_command) {
        m_contact_form.open_new_contact();
    } else if (command == export_command) {
        export_contacts();
    } else if (command == import_command) {
        import_chosen_files();
    } else {
        sort_by(command);
    }
    // The menu closes by way of the button: its change of state leads to close_menu().
    m_menu_button.set_checked(false);
}

void MainForm::on_document_refresh(const DocumentEvent& event) {
    // Only the form on top shows the failure, so the notice does not appear on a main form that
    // another form covers.
    if (event.action_failed && form_stack().top_form() == this) {
        m_notice.show_text(skin().translate(u"ActionFailed"));
    }
}

void MainForm::export_contacts() {
    if (const std::optional<std::u16string> path = m_document->export_contacts()) {
        // A file at "/home/a/b.vcf" is shown as "a/b.vcf" after the translated words.
        m_notice.show_text(skin().translate(u"ContactsExported") + u" " + shown_place(*path));
    } else {
        m_notice.show_text(skin().translate(u"ExportFailed"));
    }
}

void MainForm::import_files(const std::vector<std::u16string>& files) {
    std::vector<std::string> paths;
    for (const std::u16string& file : files) {
        paths.push_back(platform::utf16_to_utf8(file));
    }
    // Cards that were skipped are no error here: both counts go into one notice.
    const ImportReport report = m_document->import_files(paths);
    m_notice.show_text(skin().translate(u"CardsAdded") + u" " +
                       platform::utf8_to_utf16(std::to_string(report.added)) + u", " +
                       skin().translate(u"CardsSkipped") + u" " +
                       platform::utf8_to_utf16(std::to_string(report.skipped)));
}

void MainForm::import_chosen_files() {
    if (const std::vector<std::u16string> files =
            platform::choose_vcard_files(skin().translate(import_command));
        !files.empty()) {
        import_files(files);
    }
}

void MainForm::on_control_state_changed(Control& sender) {
    if (TemplatePanel* panel = panel_of(sender)) {
        // The cast holds because panel_of() returns a panel for the three tabs only, and these are
        // check boxes.
        const bool checked = static_cast<CheckBox&>(sender).is_checked();
        if (&sender == &m_recent_tab && checked) {
            // The call log runs whenever this tab becomes checked, before its panel is shown.
            m_document->call_log().run();
        }
        // This serves both sides of a switch: the tab that loses its check hides its panel, and
        // the one that gains it shows its own.
        panel->show_animated(checked);
        m_menu_button.set_checked(false);
        if (checked) {
            focus_shown_list();
        }
    } else if (&sender == &m_menu_button && m_menu_button.is_checked() != m_menu_open) {
        // Pressing the button reports a state change too; only a new checked state counts.
        if (m_menu_button.is_checked()) {
            open_menu();
        } else {
            close_menu();
        }
    }
    Container::on_control_state_changed(sender);
}

void MainForm::on_item_activated(Control& sender, const ItemEvent& event) {
    if (&sender == &m_alphabet) {
        // The index counts rows of the view on screen, which during a search is the filtered one,
        // so it must be looked up in that same view.
        open_entry(m_search_row.search().all(), event.index);
    } else if (&sender == &m_favorites) {
        open_entry(m_search_row.search().favorites(), event.index);
    } else if (&sender == &m_recent) {
        activate_call(event);
    } else {
        Container::on_item_activated(sender, event);
    }
}

void MainForm::set_visible(bool visible) {
    if (visible) {
        m_alphabet.set_selection(-1);
        m_recent.set_selection(-1);
    }
    Container::set_visible(visible);
}

bool MainForm::key_down(KeyCode key) {
    // The order matters, since the first to take a key ends the chain. The search comes first
    // because digits and Escape mean something else further on, and the buttons at the bottom get
    // what is left.
    return search_key_down(key) || desktop_key_down(key) || Container::key_down(key) ||
           m_bottom.on_key_down(key);
}

bool MainForm::on_char(std::u16string_view text) {
    // Typing searches only on a desktop, on the alphabet tab and with the menu closed. A character
    // typed with Ctrl held belongs to a shortcut and stays out of the query.
    if (static_capability_is_smartphone() || m_menu_open || !m_alphabet_tab.is_checked() ||
        held_modifiers().ctrl) {
        return Container::on_char(text);
    }
    const bool was_active = m_search_row.search().is_active();
    m_search_row.type(text);
    show_search(was_active);
    return true;
}

bool MainForm::search_key_down(KeyCode key) {
    if (m_menu_open) {
        return false;
    }
    if (static_capability_is_smartphone()) {
        return keypad_search_key_down(key);
    }
    const bool was_active = m_search_row.search().is_active();
    if (key == KeyCode::F && held_modifiers().ctrl) {
        if (m_alphabet_tab.is_checked()) {
            m_search_row.field().open_keyboard();
        }
        // Ctrl+F is used up on the other tabs too, where it opens nothing.
        return true;
    }
    // Without a search, Escape and Backspace keep their meaning for the handlers that follow.
    if (!was_active) {
        return false;
    }
    if (key == KeyCode::Esc) {
        m_search_row.set_text({});
    } else if (key == KeyCode::Backspace) {
        m_search_row.erase_last();
    } else {
        // A digit typed into the query is no tab's key; its character follows.
        return m_alphabet_tab.is_checked() && KeyCode::Digit0 <= key && key <= KeyCode::Digit9;
    }
    show_search(was_active);
    return true;
}

bool MainForm::keypad_search_key_down(KeyCode key) {
    // The digits dial on the alphabet tab alone; on the others each key goes on to the later
    // handlers.
    if (!m_alphabet_tab.is_checked()) {
        return false;
    }
    if (key == KeyCode::Right || key == KeyCode::Left) {
        // The digits dial here, so the arrows reach the other tabs.
        (key == KeyCode::Right ? m_favorites_tab : m_recent_tab).set_checked(true);
        return true;
    }
    const bool was_active = m_search_row.search().is_active();
    if (KeyCode::Digit0 <= key && key <= KeyCode::Digit9) {
        // The digit keys have consecutive codes, so Digit7 less Digit0 is 7, and u'0' + 7 is u'7'.
        const auto digit = static_cast<char16_t>(
            u'0' + (static_cast<int>(key) - static_cast<int>(KeyCode::Digit0)));
        // The flag makes it a dialing query, which compares the keypad keys of names as well as
        // the digits of numbers.
        m_search_row.set_text(m_search_row.search().text() + digit, true);
    } else if (was_active && key == KeyCode::Backspace) {
        m_search_row.erase_last();
    } else if (was_active && key == KeyCode::Enter) {
        call_first_result();
        return true;
    } else {
        return false;
    }
    show_search(was_active);
    return true;
}

void MainForm::show_search(bool was_active) {
    const bool active = m_search_row.search().is_active();
    // With no search before or after, the lists keep their place.
    if (!active && !was_active) {
        return;
    }
    // The place is saved only when a search starts. Saving at each key would replace it with a
    // place among the results. A cursor on no row is saved as the first one.
    if (active && !was_active) {
        m_saved_scroll = m_alphabet.get_scroll();
        m_saved_cursor = std::max(0, m_alphabet.highlight());
    }
    m_alphabet.set_letter_bar_hidden(active);
    for (ListControl* list :
         std::initializer_list<ListControl*>{&m_alphabet, &m_favorites, &m_recent}) {
        // The rows may be different ones after each change of the query, so no selection or scroll
        // position carries over.
        list->invalidate_rows();
        list->set_selection(-1);
        list->scroll_to_top();
        list->set_cursor(0);
    }
    // This has to follow the loop, which has just sent the alphabet list to its top.
    if (!active && was_active) {
        m_alphabet.set_scroll(m_saved_scroll);
        m_alphabet.set_cursor(m_saved_cursor);
    }
}

void MainForm::call_first_result() {
    const Document::View& found = m_search_row.search().all();
    if (found.empty()) {
        return;
    }
    const std::u16string number = primary_number(found.front()->numbers);
    // A first result without a number makes no call, and no later result is tried.
    if (!number.empty()) {
        m_document->make_call(number);
    }
}

bool MainForm::key_up(KeyCode key) {
    // The focus cycle sees the release of a key before the others, as it may have taken the press.
    return m_focus_cycle.key_up(key) || Container::key_up(key) || m_bottom.on_key_up(key);
}

bool MainForm::desktop_key_down(KeyCode key) {
    if (static_capability_is_smartphone()) {
        return false;
    }
    if (key == KeyCode::Esc) {
        // Back one level of the menu, or out of it.
        if (m_menu_open && m_menu.depth() > 0) {
            return m_menu.on_key_down(key);
        }
        // With the menu open this closes it through the button's change of state; with it closed
        // Escape is still used up.
        m_menu_button.set_checked(false);
        return true;
    }
    if (key == KeyCode::N && held_modifiers().ctrl) {
        m_contact_form.open_new_contact();
        return true;
    }
    if (key == KeyCode::Del && !m_menu_open) {
        const bool favorites = m_favorites_tab.is_checked();
        // The list and the view are chosen by the same tab, so that the highlighted row is an
        // index into the view it was drawn from.
        const ListControl& list = favorites ? static_cast<ListControl&>(m_favorites) : m_alphabet;
        const ContactSearch& search = m_search_row.search();
        const Document::View& view = favorites ? search.favorites() : search.all();
        const std::int32_t row = list.highlight();
        // The recent tab falls to the alphabet list above, so it is ruled out here; otherwise
        // Delete would act on a contact that is not on screen.
        if (!m_recent_tab.is_checked() && 0 <= row && static_cast<std::size_t>(row) < view.size()) {
            // This only puts the question; the contact goes once it is confirmed on the card.
            m_contact_form.ask_to_delete(view[static_cast<std::size_t>(row)]->contact.id);
        }
        return true;
    }
    const std::array<Control*, 8> targets = {&m_alphabet,   &m_favorites,    &m_recent,
                                             &m_menu,       &m_alphabet_tab, &m_favorites_tab,
                                             &m_recent_tab, &m_menu_button};
    return m_focus_cycle.key_down(key, targets);
}

void MainForm::focus_shown_list() {
    if (m_favorites_tab.is_checked()) {
        m_favorites.take_focus();
    } else if (m_recent_tab.is_checked()) {
        m_recent.take_focus();
    } else {
        m_alphabet.take_focus();
    }
}

// Null means that the control is no tab, which the caller uses to try the menu button next.
TemplatePanel* MainForm::panel_of(const Control& tab) {
    if (&tab == &m_alphabet_tab) {
        return &m_alphabet_panel;
    }
    if (&tab == &m_favorites_tab) {
        return &m_favorites_panel;
    }
    return &tab == &m_recent_tab ? &m_recent_panel : nullptr;
}

void MainForm::open_menu() {
    // The flag changes first, so that a further report from the button finds it in step and opens
    // nothing again.
    m_menu_open = true;
    // This is asked at every opening and kept for fill_menu(), which puts the import command in
    // only when it is true.
    m_can_import = platform::file_chooser_available();
    // The items are made anew each time, so the language, the checked sorting mode and the current
    // tab are those of this moment.
    fill_menu(m_menu.root_item());
    m_menu.set_menu_height(m_menu.size().y);
    m_menu.show_animated(true);
    m_menu.take_focus();
    m_menu.open_menu();
    // Keys that opened the menu go on in it.
    if (focus_ring()) {
        set_focus_ring(&m_menu);
    }
}

void MainForm::close_menu() {
    m_menu_open = false;
    m_menu.show_animated(false);
    // Without this the next opening would add a second set of items to the first.
    m_menu.root_item().remove_all_items();
    m_menu.close_menu();
    focus_shown_list();
    // The ring must not stay on a menu that is hidden, so it goes to the button that opens it.
    if (focus_ring() == &m_menu) {
        set_focus_ring(&m_menu_button);
    }
}

void MainForm::fill_menu(MenuItem& root) const {
    root.add_item(command_item(skin(), new_contact_command));
    root.add_item(command_item(skin(), export_command));
    if (m_can_import) {
        root.add_item(command_item(skin(), import_command));
    }
    // The sorting modes are left out while the favorites tab is the checked one.
    if (!m_favorites_tab.is_checked()) {
        MenuItem sort = command_item(skin(), sort_command);
        const std::size_t current = command_index(m_document->sorting());
        // Every mode in its place, the current one checked, so that no row ever moves.
        for (std::size_t mode = 0; mode < sorting_commands.size(); ++mode) {
            sort.add_item(command_item(skin(), sorting_commands[mode], mode == current));
        }
        // The item is added once it has its modes, in case the root keeps a copy.
        root.add_item(sort);
    }
    build_language_menu(*m_shared_skin, root);
    root.add_item(command_item(skin(), minimize_command));
    root.add_item(command_item(skin(), exit_command));
}

void MainForm::sort_by(std::u16string_view command) {
    for (std::size_t mode = 0; mode < sorting_commands.size(); ++mode) {
        // The place in the array is the mode's value, so "Company" at index 2 becomes mode 2. An
        // unknown command, such as one for a language, leaves the sorting as it was.
        if (command == sorting_commands[mode]) {
            m_document->set_sorting(static_cast<SortingMode>(mode));
        }
    }
}

void MainForm::open_entry(const Document::View& view, std::int32_t index) {
    // An index of -1 or one past a view that has since shrunk opens nothing.
    if (0 <= index && static_cast<std::size_t>(index) < view.size()) {
        m_contact_form.open_contact(view[static_cast<std::size_t>(index)]->contact.id);
    }
}

void MainForm::activate_call(const ItemEvent& event) {
    const auto& calls = m_search_row.search().recent_calls();
    if (event.index < 0 || static_cast<std::size_t>(event.index) >= calls.size()) {
        return;
    }
    const CallEntry& call = *calls[static_cast<std::size_t>(event.index)];
    // Measured from the list's own left edge; a key activation comes with x = 0.
    if (event.point.x - m_recent.position().x < m_recent.icon_width()) {
        // A tap on the icon of a caller who is no contact does nothing, and does not call either.
        if (call.contact != nullptr) {
            m_contact_form.open_contact(call.contact->contact.id);
        }
    } else {
        // The number called is the one in the call's record, even if the contact has another one
        // first.
        m_document->make_call(call.record.number);
    }
}

void MainForm::exit() {
    // The form leaves the stack before the window is told to quit.
    form_stack().remove_form(*this);
    program_window().quit_after_animation();
}

} // namespace pelicardia
