#include "app/contact_application.h"

#include "app/loading_screen.h"
#include "graphics/display/display.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/types.h"
#include "platform/window.h"
#include "runtime/log.h"
#include "runtime/paths.h"
#include "runtime/settings.h"

#include <cstdint>
#include <string>

namespace pelicardia {

namespace {

constexpr char16_t window_title[] = u"ZARN Pelicardia";
constexpr std::int32_t display_orientation = 4;
constexpr char16_t loading_skin_file[] = u"%app_path%/skins/loading/loading.skin";
constexpr char16_t loading_language_file[] = u"%app_path%/english.lng";
constexpr char16_t main_skin_file[] = u"%app_path%/skins/default/default.skin";
constexpr char16_t main_form_name[] = u"MainForm";
// What the store's notices may hold back a frame, the messages handled since the last one
// included: with the frame itself well under the 50 ms that make the program feel stuck.
constexpr std::uint32_t notice_allowance_ms = 25;

// The loading lines start with the tick count.
Log& stamped_log() {
    return log() << platform::tick_count();
}

} // namespace

ContactApplication::ContactApplication() : Application(window_title, display_orientation) {
    install_program_window(this);
    show_loading(loading_skin_file, loading_language_file, build_loading_screen);
}

ContactApplication::~ContactApplication() {
    wait_for_loader();
    install_program_window(nullptr);
}

void ContactApplication::on_destroy() {
    // The loader may still be filling the Document and reading the display.
    wait_for_loader();
    if (m_main_form) {
        const std::u16string& language = m_main_skin.language().language().file_path();
        reg_write_string(program_key, language_value, file_title(language));
    }
    reg_write_number(program_key, sorting_value, static_cast<std::uint32_t>(sorting()));
    Application::on_destroy();
}

void ContactApplication::on_activate() {
    Application::on_activate();
    // While loading, the loader thread reads the call log and fills the Document itself.
    if (!is_loading()) {
        call_log().run();
    }
}

// A finger dragging a list is not held up by the faces that come into view on its way: they load
// behind it, and a scripted drag keeps its pace.
bool ContactApplication::is_busy() const {
    return Application::is_busy() || store().has_changes_pending() ||
           (m_main_form && (m_main_form->contact_form().is_loading_photo() ||
                            (m_main_form->thumbnails().is_loading() && !is_pointer_held())));
}

bool ContactApplication::is_moving() const {
    return Application::is_moving() || m_notices_waiting;
}

bool ContactApplication::frame_step() {
    const std::uint32_t spent = platform::tick_count() - m_frame_end_tick;
    m_notices_waiting =
        store().deliver_notices(spent < notice_allowance_ms ? notice_allowance_ms - spent : 0);
    const bool going_on = Application::frame_step();
    m_frame_end_tick = platform::tick_count();
    return going_on;
}

void ContactApplication::on_rest_ended() {
    Application::on_rest_ended();
    m_frame_end_tick = platform::tick_count();
}

void ContactApplication::on_key_down(KeyCode key) {
    if (key == KeyCode::CallEnd) {
        minimize();
    } else if (key == KeyCode::CallMake) {
        platform::set_foreground_window(window());
    }
    Application::on_key_down(key);
}

void ContactApplication::on_progress(ContactManager& store, int index, int count) {
    log() << u"Total contact count = " << count << u"\n";
    log() << u"Now contact count = " << index << u"\n";
    Document::on_progress(store, index, count);
    set_loading_progress((index + 1.0) / (count + 1.0));
}

void ContactApplication::reload_forms_using(const Skin& skin) {
    if (&skin == &m_main_skin) {
        set_name_order(m_main_skin.language().locale());
    }
    Application::reload_forms_using(skin);
}

void ContactApplication::minimize() {
    platform::show_window(window(), platform::SW_MINIMIZE);
}

void ContactApplication::load_long_operation() {
    stamped_log() << u"!!! load_long_operation() start\n";
    std::u16string language;
    reg_read_string(program_key, language_value, language);
    m_main_skin.load_language(u"%app_path%/" + language + u".lng");
    set_name_order(m_main_skin.language().locale());
    stamped_log() << u"!!! load_long_operation() 1\n";
    m_main_skin.load(main_skin_file, display() ? display()->screen_info() : ScreenInfo{});
    stamped_log() << u"!!! load_long_operation() 2\n";
    store().load_contacts();
    stamped_log() << u"!!! load_long_operation() 3\n";
    load_favorites();
    stamped_log() << u"!!! load_long_operation() 4\n";
    call_log().run();
    stamped_log() << u"!!! load_long_operation() 5\n";
    std::uint32_t sorting = default_sorting;
    reg_read_number(program_key, sorting_value, sorting);
    restore_sorting(static_cast<SortingMode>(sorting));
}

void ContactApplication::on_load_long_operation_complete() {
    stamped_log() << u"!!! on_load_long_operation_complete() start\n";
    // From here on a language change reloads the forms that use the main skin.
    m_main_skin.set_reloader(this);
    m_main_form = std::make_unique<MainForm>(m_main_skin, main_form_name, *this, *this);
    stamped_log() << u"!!! on_load_long_operation_complete() 1\n";
    store().attach_window(window());
    attach_actions_window(window());
    call_log().follow(window());
    finish_loading();
    push_form(*m_main_form);
    stamped_log() << u"!!! on_load_long_operation_complete() 2\n";
}

} // namespace pelicardia
